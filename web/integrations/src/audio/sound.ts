// One playback: an audio element, its volume set before anything loads (so a refused volume
// starts nothing), and for a local file the copy in memory it plays from.
export class Sound {
  readonly element = new Audio();
  private stopped = false;
  private objectUrl: string | undefined;

  constructor(volumePercent: number) {
    this.element.volume = volumePercent / 100;
  }

  /** Plays a web address as it is. */
  playUrl(url: string): void {
    this.element.src = url;
    this.element.play().catch((error: unknown) => console.warn(`Audio: cannot play ${url}:`, error));
  }

  /**
   * Plays a local file from its page URL. The web view's media player reads only web and
   * blob addresses, not the asset protocol's: the file is fetched and played from memory.
   */
  playLocal(url: string): void {
    loadIntoMemory(url).then(
      (objectUrl) => {
        if (this.stopped) return URL.revokeObjectURL(objectUrl);
        this.objectUrl = objectUrl;
        this.playUrl(objectUrl);
      },
      (error: unknown) => console.warn(`Audio: cannot load ${url}:`, error),
    );
  }

  /** Pauses for good: nothing resumes a stopped sound, so its copy goes too. */
  stop(): void {
    this.stopped = true;
    this.element.pause();
    this.release();
  }

  release(): void {
    if (this.objectUrl !== undefined) URL.revokeObjectURL(this.objectUrl);
    this.objectUrl = undefined;
  }
}

async function loadIntoMemory(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return URL.createObjectURL(await response.blob());
}
