// The kit audition: a step grid of the 24 slots, played in a loop from what the core renders
// of the slots as they are now, and downloaded as the WAV file brevik-cli render writes. The
// grid is kept as the pattern text brevik-cli render reads.
import { SLOT_RATE } from './sound.js';
import { storageReason } from './store.js';

const STEP_COUNTS = [16, 32, 64];


const WAV_HEADER_BYTES = 44;  // MonoWavBytes writes the plain header
// A change while the kit plays is heard from the next loop start; a burst of clicks renders once.
const RERENDER_DELAY_MS = 120;

const $ = (selector, root = document) => root.querySelector(selector);

// The first sample of step n at `tempo` BPM, as the renderer places it (a step is a sixteenth).
function stepStart(n, tempo) {
  return Math.floor((n * SLOT_RATE * 15) / tempo);
}

export class Audition {
  // core: the loaded Core; sounds(): the slot sounds' bytes in screen order (null for an empty
  // slot); encoding(): the encoding the image is built with; store: the SlotStore; say(text,
  // problem): the page's status line; panelColour(n): the background of slot panel n.
  constructor({ core, sounds, encoding, store, say, panelColour }) {
    this.core = core;
    this.sounds = sounds;
    this.encoding = encoding;
    this.store = store;
    this.say = say;
    this.panelColour = panelColour;
    this.length = 0;   // steps: 16, 32 or 64
    this.hits = [];    // per slot, per step: true for a hit
    this.tempo = 0;    // BPM
    this.rows = [];    // per slot, its row of steps
    this.cells = [];   // per slot, its checkboxes
    this.playing = null;  // { context, current, pending, timer, frame, shownStep }
    this.keptText = '';  // the pattern text the store holds, as far as this tab knows
  }

  // Builds the controls and the grid with the pattern kept last time, or the rock beat.
  async start(save) {
    const kit = this.core.kit;
    const tempo = $('#audition-tempo');
    tempo.min = String(kit.lowestTempo);
    tempo.max = String(kit.highestTempo);
    const bars = $('#audition-bars');
    bars.max = String(kit.mostBars);
    bars.value = String(kit.defaultBars);
    $('#audition-tempo-range').textContent = `${kit.lowestTempo} to ${kit.highestTempo}`;

    const kept = await this.store.pattern();
    let restored = false;
    if (kept !== null) {
      try {
        this.setPattern(this.core.readPattern(kept));
        restored = true;
      } catch (e) {
        console.warn(`The kept pattern could not be read: ${e.message}`);
      }
    }
    if (!restored) this.setRockBeat();
    // What a reload shows: the pattern kept, or the rock beat before one is.
    this.keptText = this.patternText();
    tempo.value = String(this.tempo);
    $('#audition-steps').value = String(this.length);
    this.buildGrid();

    tempo.addEventListener('input', () => this.tempoChanged());
    $('#audition-steps').addEventListener('change', (e) => this.resize(Number(e.target.value)));
    $('#audition-clear').addEventListener('click', () => this.clearSteps());
    $('#audition-save').addEventListener('click', () => {
      save(new TextEncoder().encode(this.patternText()), 'brevik-pattern.txt');
      this.say('Pattern saved: brevik-pattern.txt. brevik-cli render --pattern plays it.');
    });
    $('#audition-grid').addEventListener('keydown', (e) => this.moveFocus(e));
  }

  // The rock beat the desktop program opens on too, from the core.
  setRockBeat() {
    this.setPattern(this.core.readPattern(this.core.kit.rockBeat));
  }

  // A pattern as the core read it, on a grid of 16, 32 or 64 steps (the fewest that hold it;
  // a longer one is cut). Without a tempo line it takes `tempo`.
  setPattern(pattern, tempo = this.core.kit.defaultTempo) {
    this.length = STEP_COUNTS.find((n) => n >= pattern.length) ?? STEP_COUNTS.at(-1);
    this.hits = this.core.slots.map(() => new Array(this.length).fill(false));
    for (const line of pattern.lines) {
      [...line.steps.slice(0, this.length)].forEach((c, i) => { this.hits[line.slot][i] = c === 'x'; });
    }
    this.tempo = pattern.tempo ?? tempo;
  }

  // The pattern text the grid means: its tempo, then every slot with a hit, each line as long
  // as the grid (a grid without a hit keeps its length in the first slot's line of rests).
  patternText() {
    const lines = [`tempo ${this.tempo}`];
    this.core.slots.forEach((slot, i) => {
      if (this.hits[i].some(Boolean)) lines.push(`${slot.key} ${this.stepsText(i)}`);
    });
    if (lines.length === 1) lines.push(`${this.core.slots[0].key} ${this.stepsText(0)}`);
    return `${lines.join('\n')}\n`;
  }

  stepsText(index) {
    return this.hits[index].map((hit) => (hit ? 'x' : '.')).join('');
  }

  // ---- The grid ----

  buildGrid() {
    const grid = $('#audition-grid');
    grid.replaceChildren();
    grid.style.setProperty('--steps', String(this.length));
    grid.dataset.steps = String(this.length);
    const ruler = document.createElement('div');
    ruler.className = 'step-ruler';
    ruler.setAttribute('aria-hidden', 'true');
    ruler.append(document.createElement('span'));
    for (let n = 0; n < this.length; n++) {
      const mark = document.createElement('span');
      // Beats counted 1 to 4 in each bar, as a drummer counts them; a bar's first in bold.
      mark.className = n % 16 === 0 ? 'beat bar' : n % 4 === 0 ? 'beat' : '';
      mark.textContent = n % 4 === 0 ? String(((n / 4) % 4) + 1) : '·';
      ruler.append(mark);
    }
    grid.append(ruler);

    let panel = null;
    this.cells = [];
    this.core.slots.forEach((slot, index) => {
      if (!panel || panel.dataset.panel !== String(slot.panel)) {
        panel = document.createElement('div');
        panel.className = 'step-panel';
        panel.dataset.panel = String(slot.panel);
        panel.style.background = this.panelColour(slot.panel);
        grid.append(panel);
      }
      const row = document.createElement('div');
      row.className = 'step-row';
      this.rows[index] = row;
      row.setAttribute('role', 'group');
      const nameId = `step-name-${slot.key}`;
      row.setAttribute('aria-labelledby', nameId);
      const name = document.createElement('div');
      name.className = 'step-name';
      name.id = nameId;
      name.innerHTML = '<span class="caption"></span> <span class="key"></span>';
      $('.caption', name).textContent = slot.caption;
      $('.key', name).textContent = slot.key;
      row.append(name);
      const cells = [];
      for (let n = 0; n < this.length; n++) {
        const cell = document.createElement('input');
        cell.type = 'checkbox';
        cell.dataset.stepSlot = slot.key;
        cell.dataset.step = String(n);
        cell.checked = this.hits[index][n];
        cell.setAttribute('aria-label', `${slot.caption} step ${n + 1}`);
        if (n % 4 === 0) cell.classList.add('beat');
        cell.addEventListener('change', () => {
          this.hits[index][n] = cell.checked;
          this.changed();
        });
        cells.push(cell);
        row.append(cell);
      }
      this.cells[index] = cells;
      panel.append(row);
    });
    this.showSounds();
  }

  // The rows of empty slots are dimmed: a hit there sounds nothing.
  showSounds() {
    const sounds = this.sounds();
    this.rows.forEach((row, index) => {
      const empty = !sounds[index];
      row.classList.toggle('empty', empty);
      $('.step-name', row).title = empty ? 'This slot is empty: its hits sound nothing.' : '';
    });
  }

  // Arrow keys move between the steps, as on the machine's own grid of pads; Space ticks.
  moveFocus(e) {
    const cell = e.target;
    if (!(cell instanceof HTMLInputElement) || !cell.dataset.stepSlot) return;
    const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
    const move = moves[e.key];
    if (!move) return;
    const row = this.core.slots.findIndex((s) => s.key === cell.dataset.stepSlot);
    const r = row + move[0];
    const n = Number(cell.dataset.step) + move[1];
    if (r < 0 || r >= this.cells.length || n < 0 || n >= this.length) return;
    e.preventDefault();
    this.cells[r][n].focus();
  }

  // 16, 32 or 64 steps: a longer grid repeats what it holds, a shorter one keeps its start.
  resize(length) {
    if (!STEP_COUNTS.includes(length) || length === this.length) return;
    const old = this.length;
    this.hits = this.hits.map((steps) =>
      Array.from({ length }, (_, n) => (length > old ? steps[n % old] : steps[n])));
    this.length = length;
    this.buildGrid();
    this.changed();
  }

  // A pattern file as brevik-cli render reads it; a wrong one leaves the grid as it was and
  // names its line.
  async open(file) {
    const text = await file.text();
    let pattern;
    try {
      pattern = this.core.readPattern(text);
    } catch (e) {
      throw new Error(`${file.name}: ${e.message}`);
    }
    this.setPattern(pattern, this.tempo);
    $('#audition-tempo').value = String(this.tempo);
    this.fieldTempo();
    $('#audition-steps').value = String(this.length);
    this.buildGrid();
    this.changed();
    const fitted = pattern.length === this.length ? ''
      : pattern.length < this.length ? `, rests added to ${this.length} steps`
        : `, cut to its first ${this.length} steps`;
    this.say(`Pattern opened: ${file.name} (${pattern.length} steps${fitted}).`);
  }

  clearSteps() {
    if (!this.hits.some((steps) => steps.some(Boolean))) return;
    if (!window.confirm('Clear every step of the pattern?')) return;
    this.hits = this.hits.map((steps) => steps.map(() => false));
    for (const cells of this.cells) for (const cell of cells) cell.checked = false;
    this.changed();
    this.say('Every step is empty.');
  }

  // The tempo the field holds, or null while it is no whole number in range.
  fieldTempo() {
    const field = $('#audition-tempo');
    const text = field.value.trim();
    const bpm = /^\d+$/.test(text) ? Number(text) : NaN;
    const ok = bpm >= this.core.kit.lowestTempo && bpm <= this.core.kit.highestTempo;
    field.setAttribute('aria-invalid', String(!ok));
    return ok ? bpm : null;
  }

  tempoChanged() {
    const bpm = this.fieldTempo();
    if (bpm === null) return;
    this.tempo = bpm;
    this.changed();
  }

  // The grid or the tempo changed: keep it, and hear it from the next loop start. A change
  // the browser refuses is said, and the grid goes back to the pattern kept.
  changed() {
    const text = this.patternText();
    this.store.putPattern(text).then(() => { this.keptText = text; }, (e) => {
      console.error(e);
      if (this.patternText() === text) this.showPattern(this.keptText);
      this.say(`The change of the pattern could not be kept (${storageReason(e)}): the pattern ` +
        'is as it was.', true);
    });
    this.replay();
  }

  // A pattern text the store holds, on the grid and the fields.
  showPattern(text) {
    this.setPattern(this.core.readPattern(text));
    $('#audition-tempo').value = String(this.tempo);
    this.fieldTempo();
    $('#audition-steps').value = String(this.length);
    this.buildGrid();
    this.replay();
  }

  // Another tab kept a change of the pattern: shown as kept, and said.
  async showKept() {
    const text = await this.store.pattern();
    if (text === null || text === this.patternText()) return;
    this.keptText = text;
    this.showPattern(text);
    this.say('Pattern changed in another tab of this page: it is shown as kept.');
  }

  // A slot's sound changed, or the encoding.
  slotsChanged() {
    this.showSounds();
    this.replay();
  }

  // The loop playing is rendered again.
  replay() {
    const playing = this.playing;
    if (!playing) return;
    clearTimeout(playing.timer);
    playing.timer = setTimeout(() => {
      try {
        this.queue(this.renderLoop());
      } catch (e) {
        this.say(e.message, true);
      }
    }, RERENDER_DELAY_MS);
  }

  // ---- Rendering and playing ----

  // The tempo for a rendering: what the field holds, or -1 while that is no tempo, which the
  // core refuses, naming the range.
  tempoForRender() {
    return this.fieldTempo() ?? -1;
  }

  // The loop to play: the pattern rendered often enough that the sounds of earlier loops ring
  // into the last one as they do in an endless loop, so that looping the last one is seamless.
  renderLoop() {
    const sounds = this.sounds();
    const tempo = this.tempoForRender();
    const loopSamples = stepStart(this.length, tempo);
    // No sound outlasts its slot.
    const longest = Math.max(0, ...this.core.slots.map((slot, i) =>
      (sounds[i] ? slot.capacityBytes / 2 : 0)));
    const mostBars = Math.min(this.core.kit.mostBars,
      Math.floor(this.core.kit.mostRenderedSteps / this.length));
    const bars = Math.max(2, Math.min(mostBars, 1 + Math.ceil(longest / loopSamples)));
    return {
      rendered: this.core.render(sounds, this.patternText(), tempo, bars, this.encoding()),
      tempo,
      length: this.length,
      loopStart: stepStart((bars - 1) * this.length, tempo) / SLOT_RATE,
      loopEnd: stepStart(bars * this.length, tempo) / SLOT_RATE,
    };
  }

  buffer(context, wav) {
    const count = (wav.length - WAV_HEADER_BYTES) / 2;
    const buffer = context.createBuffer(1, Math.max(count, 1), SLOT_RATE);
    const channel = buffer.getChannelData(0);
    const view = new DataView(wav.buffer, wav.byteOffset, wav.byteLength);
    for (let i = 0; i < count; i++) channel[i] = view.getInt16(WAV_HEADER_BYTES + 2 * i, true) / 32768;
    return buffer;
  }

  source(context, loop) {
    const source = context.createBufferSource();
    source.buffer = this.buffer(context, loop.rendered.wav);
    source.loop = true;
    source.loopStart = loop.loopStart;
    source.loopEnd = loop.loopEnd;
    source.connect(context.destination);
    return source;
  }

  // Starts the loop; Stop ends it. The audio context is made before the first wait, while the
  // click still counts as the user's wish to hear sound.
  async play() {
    if (this.playing) return;
    const context = this.context ?? new AudioContext();
    this.context = context;
    const loop = this.renderLoop();
    if (context.state === 'suspended') await context.resume();
    const source = this.source(context, loop);
    const at = context.currentTime + 0.05;
    source.start(at);
    this.playing = { context, current: { ...loop, source, startTime: at }, pending: null,
      timer: 0, frame: 0, shownStep: -1 };
    document.body.dataset.auditionPlaying = 'true';
    this.showStep();
    this.sayRendered('Playing', loop.rendered, loop.tempo);
  }

  // A new rendering takes over at the start of the next loop of the one playing; one that is
  // waiting for its start and not heard yet gives way to it.
  queue(loop) {
    const playing = this.playing;
    if (!playing) return;
    const { context } = playing;
    const soon = context.currentTime + 0.03;
    let at;
    if (playing.pending) {
      at = playing.pending.startTime + playing.pending.loopStart;
      if (at < soon) {
        playing.current = playing.pending;
      } else {
        playing.pending.source.stop();
      }
      playing.pending = null;
    }
    if (at === undefined || at < soon) {
      at = this.nextLoopStart(playing.current, soon);
      playing.current.source.stop(at);
    }
    const source = this.source(context, loop);
    source.start(at, loop.loopStart);
    playing.pending = { ...loop, source, startTime: at - loop.loopStart };
  }

  nextLoopStart(loop, time) {
    const elapsed = time - loop.startTime;
    if (elapsed <= loop.loopEnd) return loop.startTime + loop.loopEnd;
    const span = loop.loopEnd - loop.loopStart;
    return loop.startTime + loop.loopEnd + Math.ceil((elapsed - loop.loopEnd) / span) * span;
  }

  stop() {
    const playing = this.playing;
    if (!playing) return;
    this.playing = null;
    clearTimeout(playing.timer);
    cancelAnimationFrame(playing.frame);
    playing.current.source.stop();
    playing.pending?.source.stop();
    this.markStep(playing.shownStep, false);
    delete document.body.dataset.auditionPlaying;
    this.say('Stopped.');
  }

  // The step sounding now, marked in its column.
  showStep() {
    const playing = this.playing;
    if (!playing) return;
    const { context } = playing;
    const time = context.currentTime - (context.outputLatency || 0);
    if (playing.pending && time >= playing.pending.startTime + playing.pending.loopStart) {
      playing.current = playing.pending;
      playing.pending = null;
    }
    const loop = playing.current;
    let elapsed = time - loop.startTime;
    let step = -1;
    if (elapsed >= 0) {
      if (elapsed >= loop.loopEnd) {
        const span = loop.loopEnd - loop.loopStart;
        elapsed = loop.loopStart + ((elapsed - loop.loopEnd) % span);
      }
      step = Math.floor((elapsed * loop.tempo) / 15) % loop.length;  // a sixteenth is 15/tempo s
    }
    if (step !== playing.shownStep) {
      this.markStep(playing.shownStep, false);
      this.markStep(step, true);
      playing.shownStep = step;
    }
    playing.frame = requestAnimationFrame(() => this.showStep());
  }

  markStep(step, on) {
    if (step < 0) return;
    for (const cells of this.cells) cells[step]?.classList.toggle('now', on);
  }

  // The kit playing the pattern the chosen number of bars, as a WAV file.
  download(save) {
    const bars = Number($('#audition-bars').value);
    const rendered = this.core.render(this.sounds(), this.patternText(), this.tempoForRender(),
      Number.isInteger(bars) ? bars : 0, this.encoding());
    save(rendered.wav, 'brevik-kit.wav');
    this.sayRendered('Rendered', rendered, rendered.tempo, ': brevik-kit.wav');
  }

  sayRendered(what, rendered, tempo, after = '') {
    const seconds = (rendered.samples / SLOT_RATE).toFixed(2);
    const clipped = rendered.clipped
      ? ` ${rendered.clipped.toLocaleString('en-US')} sample${rendered.clipped === 1 ? '' : 's'} clamped to 16 bits: the kit is louder than the machine's output.`
      : '';
    // Hits beyond 8 on one step, as brevik-cli render counts them.
    const dropped = rendered.dropped
      ? ` ${rendered.dropped.toLocaleString('en-US')} hit${rendered.dropped === 1 ? '' : 's'} dropped beyond 8 on one step.`
      : '';
    const missing = rendered.failed.map((i) => this.core.slots[i].caption);
    const silent = missing.length ? ` Silent, could not be read: ${missing.join(', ')}.` : '';
    const empty = this.sounds().some(Boolean) ? '' : ' Every slot is empty: choose sounds to hear the kit.';
    const text = what === 'Playing'
      ? `Playing the kit at ${tempo} BPM until Stop.`
      : `Kit rendered: ${seconds} s at ${tempo} BPM${after}.`;
    this.say(text + clipped + dropped + silent + empty, missing.length > 0);
  }
}
