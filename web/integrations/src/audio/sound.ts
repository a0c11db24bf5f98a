// One playback: an audio element with its volume set before anything loads, so a refused
// volume starts nothing. Local files play from their asset URL: the element reads the file
// itself, in ranges as it plays, so a long recording is never loaded whole into the page.
export class Sound {
  readonly element = new Audio();

  constructor(volumePercent: number) {
    this.element.volume = volumePercent / 100;
  }

  /** Starts playing; a file that cannot be loaded or played is reported, never thrown. */
  play(url: string): void {
    this.element.src = url;
    this.element.play().catch((error: unknown) => console.warn(`Audio: cannot play ${url}:`, error));
  }

  /** Pauses for good: nothing resumes a stopped sound. */
  stop(): void {
    this.element.pause();
  }
}
