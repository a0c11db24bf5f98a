export interface XY {
  x: number;
  y: number;
}
