// The user's choices beside the slots: the conversion options (fit, Normalise and its level,
// pitch), the balance options, how many times the kit is rendered, and whether the Join
// section is open. They are kept with the slots (store.js), so that a reload, a new version
// or another tab never takes them.
const $ = (selector) => document.querySelector(selector);

// Each field and what of it is kept.
const FIELDS = [
  ['#opt-fit', 'checked'], ['#opt-normalize', 'checked'], ['#opt-normalize-db', 'value'],
  ['#opt-pitch', 'value'], ['#balance-target', 'value'], ['#balance-lufs', 'value'],
  ['#balance-limit', 'value'], ['#audition-bars', 'value'],
];

export function readSettings() {
  const settings = { joinOpen: !$('#join').hidden };
  for (const [selector, what] of FIELDS) settings[selector.slice(1)] = $(selector)[what];
  return settings;
}

// Sets the fields to kept settings; anything of another kind than the field holds (an older
// page's record, say) is left as the field has it.
export function applySettings(settings) {
  if (!settings) return;
  for (const [selector, what] of FIELDS) {
    const value = settings[selector.slice(1)];
    if (typeof value === typeof $(selector)[what]) $(selector)[what] = value;
  }
  if (typeof settings.joinOpen === 'boolean') {
    $('#join').hidden = !settings.joinOpen;
    $('#show-join').setAttribute('aria-expanded', String(settings.joinOpen));
  }
}

// Calls `changed()` once a burst of changes has settled, and at once when flushed (the
// returned function), before the page reloads.
export function watchSettings(changed, settleMs = 300) {
  let timer = 0;
  const soon = () => {
    clearTimeout(timer);
    timer = setTimeout(changed, settleMs);
  };
  for (const [selector] of FIELDS) {
    $(selector).addEventListener('input', soon);
    $(selector).addEventListener('change', soon);
  }
  $('#show-join').addEventListener('click', soon);
  return async () => {
    clearTimeout(timer);
    await changed();
  };
}
