// The page's side of the browser front end (web_frontend.cpp): events in, frames, sound and
// printed documents out. Included before the program's own script.
Module.ziffel = (() => {
  const params = new URLSearchParams(window.location.search);
  const scripted = params.has('script');
  // The program's picture as it is (what shots take), and the canvas that shows it enlarged.
  const screen = document.createElement('canvas');
  const screenContext = screen.getContext('2d', {alpha: false});
  const canvas = document.getElementById('bildschirm');
  const context = canvas.getContext('2d', {alpha: false});
  const frame = document.getElementById('rahmen');
  const events = [];
  let wake = null;  // resolves the wait in progress
  let shown = false;

  // ------------------------------------------------------------ input

  function pushEvent(e) {
    if (scripted) return;
    events.push(e);
    if (wake) wake();
  }
  // Keys the browser keeps for itself: reload, its full screen, its tools.
  function browserKey(e) {
    return e.metaKey || e.key === 'F5' || e.key === 'F11' || e.key === 'F12' ||
           (e.ctrlKey && e.shiftKey);
  }
  function keyFlags(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState('AltGraph') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
           (e.getModifierState('CapsLock') ? 32 : 0) | (e.repeat ? 64 : 0);
  }
  function onKey(type, e) {
    if (e.target && e.target.closest && e.target.closest('#unten, #tasten')) return;
    if (browserKey(e)) return;
    e.preventDefault();
    startAudio();
    // Alt+Enter: full screen must be asked for within the key's own event.
    if (type === 1 && e.altKey && !e.repeat && (e.code === 'Enter' || e.code === 'NumpadEnter'))
      toggleFullscreen();
    pushEvent({type, n: [keyFlags(e), 0, 0], text: e.code + '\t' + e.key});
  }
  window.addEventListener('keydown', (e) => onKey(1, e));
  window.addEventListener('keyup', (e) => onKey(2, e));

  function mousePixel(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * screen.width / r.width);
    const y = Math.floor((e.clientY - r.top) * screen.height / r.height);
    return [Math.max(0, Math.min(screen.width - 1, x)), Math.max(0, Math.min(screen.height - 1, y))];
  }
  let buttons = 0;
  function onMouse(e) {
    const [x, y] = mousePixel(e);
    pushEvent({type: 3, n: [x, y, 0], text: ''});
    const b = ((e.buttons & 1) ? 1 : 0) | ((e.buttons & 2) ? 2 : 0);
    if (b !== buttons) {
      buttons = b;
      pushEvent({type: 4, n: [b, 0, 0], text: ''});
    }
  }
  canvas.addEventListener('mousemove', onMouse);
  canvas.addEventListener('mousedown', (e) => { e.preventDefault(); startAudio(); canvas.focus(); onMouse(e); });
  canvas.addEventListener('mouseup', onMouse);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // Keys and buttons held while the page loses the focus (Alt+Tab) are let go.
  const altHeld = new Set();
  window.addEventListener('keydown', (e) => { if (e.key === 'Alt') altHeld.add(e.code); });
  window.addEventListener('keyup', (e) => altHeld.delete(e.code));
  window.addEventListener('blur', () => {
    for (const code of altHeld) pushEvent({type: 2, n: [0, 0, 0], text: code + '\tAlt'});
    altHeld.clear();
    if (buttons) {
      buttons = 0;
      pushEvent({type: 4, n: [0, 0, 0], text: ''});
    }
  });

  // ------------------------------------------------------------ on-screen keys

  // For tablets without a keyboard: the keys the program asks for, as a German keyboard sends
  // them (code, key, Shift). Shown at once on a touch screen, else by its button.
  const kScreenKeys = [
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['4', 'Digit4', '4'],
    ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['7', 'Digit7', '7'], ['8', 'Digit8', '8'],
    ['9', 'Digit9', '9'], ['0', 'Digit0', '0'], ['\u232B', 'Backspace', 'Backspace'],
    ['Enter', 'Enter', 'Enter'], ['<', 'IntlBackslash', '<'], ['=', 'Digit0', '=', true],
    ['>', 'IntlBackslash', '>', true], ['\u2190', 'ArrowLeft', 'ArrowLeft'],
    ['\u2191', 'ArrowUp', 'ArrowUp'], ['\u2193', 'ArrowDown', 'ArrowDown'],
    ['\u2192', 'ArrowRight', 'ArrowRight'], ['Leertaste', 'Space', ' '], ['J', 'KeyJ', 'j'],
    ['V', 'KeyV', 'v'], ['H', 'KeyH', 'h'], ['P', 'KeyP', 'p'], ['R', 'KeyR', 'r'],
    ['F1 Hilfe', 'F1', 'F1'], ['Alt Men\u00FC', 'AltLeft', 'Alt'], ['Esc', 'Escape', 'Escape'],
  ];
  const keyPad = document.getElementById('tasten');
  // (No destructuring in the loop's head: emscripten's JavaScript optimizer loses it.)
  for (const entry of kScreenKeys) {
    const label = entry[0], code = entry[1], key = entry[2], shift = entry[3];
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.code = code;
    const send = (type) => {
      const alt = code === 'AltLeft' && type === 1;
      pushEvent({type, n: [(shift ? 1 : 0) | (alt ? 4 : 0), 0, 0], text: code + '\t' + key});
    };
    b.addEventListener('pointerdown', (e) => { e.preventDefault(); startAudio(); send(1); });
    b.addEventListener('pointerup', (e) => { e.preventDefault(); send(2); });
    b.addEventListener('pointercancel', () => send(2));
    keyPad.appendChild(b);
  }
  const keyPadButton = document.getElementById('tastatur');
  keyPadButton.addEventListener('click', () => {
    keyPadButton.blur();  // the keyboard's keys go to the program again
    keyPad.hidden = !keyPad.hidden;
    fit();
  });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) keyPad.hidden = false;

  // ------------------------------------------------------------ screen

  let image = null;
  const bar = document.getElementById('unten');
  // The factor of 640 x 480 that the frame has room for.
  const room = () => Math.min(frame.clientWidth / 640, frame.clientHeight / 480);
  // The shown keys go where they leave the picture the larger whole factor: in rows under it, or
  // in one row of small keys in the bar beside the keyboard's button (rows when both are equal).
  function placeKeys() {
    const inBar = keyPad.parentElement === bar;
    if (keyPad.hidden) {
      if (inBar) document.body.insertBefore(keyPad, bar);
      return;
    }
    if (inBar) document.body.insertBefore(keyPad, bar);
    const underRoom = Math.floor(room());
    bar.insertBefore(keyPad, keyPadButton.nextSibling);
    const cut = keyPad.getBoundingClientRect().right > document.documentElement.clientWidth;
    if (cut || Math.floor(room()) <= underRoom) document.body.insertBefore(keyPad, bar);
  }
  // The picture keeps the monitor's 4:3 whatever the mode (text mode 640 x 400 included), at a
  // whole factor of 640 x 480 where one fits. Every pixel is enlarged by a whole factor and the
  // browser smooths that down to the size shown, so text stays even and sharp.
  function fit() {
    placeKeys();
    const fitted = room();
    const scale = fitted >= 1 ? Math.floor(fitted) : fitted;
    const cssWidth = Math.round(640 * scale), cssHeight = Math.round(480 * scale);
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    const dpr = window.devicePixelRatio || 1;
    const kx = Math.max(1, Math.ceil(cssWidth * dpr / screen.width));
    const ky = Math.max(1, Math.ceil(cssHeight * dpr / screen.height));
    if (canvas.width !== screen.width * kx || canvas.height !== screen.height * ky) {
      canvas.width = screen.width * kx;
      canvas.height = screen.height * ky;
    }
    show();
  }
  function show() {
    context.imageSmoothingEnabled = false;
    context.drawImage(screen, 0, 0, canvas.width, canvas.height);
  }
  screen.width = 640;
  screen.height = 400;
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
  }

  // ------------------------------------------------------------ sound

  let audio = null, osc = null, gain = null, offset = 0, silentSince = null;
  const kLatency = 0.025, kFade = 0.003, kVolume = 0.12;
  function startAudio() {
    if (params.has('mute') || scripted || audio) {
      if (audio && audio.state === 'suspended' && silentSince === null) audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    osc = audio.createOscillator();
    osc.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    audio.suspend();
    silentSince = 0;
  }
  function speaker(freq, stampMs) {
    if (params.has('tonelog')) window['ziffelToneLog'].push(freq);
    if (!audio) return;
    if (audio.state === 'suspended') {
      audio.resume();
      offset = 0;
    }
    // Each change sounds a fixed latency after it was made, so tone lengths stay exact.
    if (!offset) offset = audio.currentTime - stampMs / 1000 + kLatency;
    let at = stampMs / 1000 + offset;
    if (at < audio.currentTime) {
      offset += audio.currentTime - at;
      at = audio.currentTime;
    }
    if (freq > 0) {
      osc.frequency.setValueAtTime(freq, at);
      gain.gain.setTargetAtTime(kVolume, at, kFade);
      silentSince = null;
    } else {
      gain.gain.setTargetAtTime(0, at, kFade);
      silentSince = performance.now();
      restSoon();
    }
  }
  // The sound card rests after a second of silence; no timer runs while it is silent.
  let restTimer = null;
  function restSoon() {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (audio && audio.state === 'running' && silentSince !== null) {
        audio.suspend();
        offset = 0;
      }
    }, 1000);
  }

  // ------------------------------------------------------------ printing

  const documents = [];
  const list = document.getElementById('ausdruckliste');
  function printView(title, text) {
    const view = window.open('', '_blank');
    if (!view) return;
    const pre = view.document.createElement('pre');
    pre.textContent = text.replace(/\r\n/g, '\n');
    view.document.title = title;
    const style = view.document.createElement('style');
    style.textContent = 'body{margin:2cm}pre{font:11pt/1.3 monospace;white-space:pre}';
    view.document.head.appendChild(style);
    view.document.body.appendChild(pre);
    view.focus();
    view.print();
  }
  function downloadBytes(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // A document the program printed: its name and time ("Rechenblatt 2027-01-03 09-05"), the
  // text a line printer gets and the PDF the program laid it out as.
  function printed(name, text, pdf) {
    const title = name || 'Ausdruck';
    const doc = {'title': title, 'text': text, 'pdf': pdf};  // quoted: what the tests read
    documents.push(doc);
    document.getElementById('ausdrucke').hidden = false;
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = title;
    const save = document.createElement('button');
    save.textContent = 'Als Text speichern';
    const file = title;
    save.onclick = () => {
      save.blur();
      downloadBytes(file + '.txt', new TextEncoder().encode(text), 'text/plain;charset=utf-8');
    };
    const asPdf = document.createElement('button');
    asPdf.textContent = 'Als PDF speichern';
    asPdf.disabled = !pdf;
    asPdf.onclick = () => {
      asPdf.blur();
      downloadBytes(file + '.pdf', pdf, 'application/pdf');
    };
    const print = document.createElement('button');
    print.textContent = 'Drucken';
    print.onclick = () => {
      print.blur();
      printView(title, text);
    };
    item.append(label, ' ', save, ' ', asPdf, ' ', print);
    list.appendChild(item);
  }

  // ------------------------------------------------------------ the kept folder

  // The page's XDG_DATA_HOME and XDG_CONFIG_HOME: the record ziffel/verlauf.sqlite and the
  // children's list ziffel/kinder, kept in the browser's IndexedDB for this site. It is read in
  // before the program starts and written back after each of the record's transactions.
  const kFolder = '/daten';
  const kRecordFile = kFolder + '/ziffel/verlauf.sqlite';
  const kChildrenFile = kFolder + '/ziffel/kinder';
  let storageProblem = null;  // why the folder is not kept, if it is not
  const storageLine = document.getElementById('speicher');
  Module['preRun'] = (Module['preRun'] || []).concat(() => {
    ENV['XDG_DATA_HOME'] = kFolder;
    ENV['XDG_CONFIG_HOME'] = kFolder;
    FS.mkdir(kFolder);
    try {
      FS.mount(IDBFS, {}, kFolder);
    } catch (e) {
      storageFailed(e);
      return;
    }
    addRunDependency('ziffel-folder');
    FS.syncfs(true, (error) => {
      if (error) storageFailed(error);
      else showChildren();
      removeRunDependency('ziffel-folder');
    });
  });
  // Without the browser's storage (a private window may have none) the page still runs; what it
  // records is gone when it closes, and the line under the picture says so.
  function storageFailed(error) {
    storageProblem = String(error);
    storageLine.textContent = 'Der Browser hält keinen Verlauf für diese Seite (' + storageProblem +
                              '): was jetzt gerechnet wird, ist nach dem Schließen weg.';
    storageLine.hidden = false;
  }

  // One copy into IndexedDB at a time; what is asked for meanwhile makes one more copy after it.
  // The copy starts once the program waits, so a commit in progress is complete by then. The
  // copy takes the files whose time differs from the stored one: a changed file gets a time of
  // its own, later than any before, as two writes may fall into the same millisecond.
  let copying = false, copyAgain = false, lastStamp = 0;
  const copyWaiters = [], changed = new Set();
  function keepFolder(file = kRecordFile) {
    changed.add(file);
    scheduleCopy();
  }
  function scheduleCopy() {
    if (copying) {
      copyAgain = true;
      return;
    }
    copying = true;
    setTimeout(() => {
      for (const name of changed) {
        lastStamp = Math.max(Date.now(), lastStamp + 1);
        try { FS.utime(name, lastStamp, lastStamp); } catch (error) { /* not there (any more) */ }
      }
      changed.clear();
      copyToStorage();
    }, 0);
  }
  function copyToStorage() {
    FS.syncfs(false, (error) => {
      copying = false;
      if (error) note('Der Verlauf konnte im Browser nicht gesichert werden: ' + error);
      if (copyAgain) {
        copyAgain = false;
        scheduleCopy();
      } else {
        copyWaiters.splice(0).forEach((resolve) => resolve());
      }
    });
  }
  // Resolves when every change so far is in IndexedDB.
  function folderKept() {
    return new Promise((resolve) => {
      if (!copying) resolve();
      else copyWaiters.push(resolve);
    });
  }

  // The browser may clear a site's storage when the disk runs low, unless it grants persistence.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then((granted) => {
      if (!granted && !storageProblem) {
        storageLine.textContent = 'Der Browser hat dauerhaften Speicher abgelehnt: er kann den ' +
                                  'Verlauf löschen, wenn der Platz knapp wird. „Verlauf sichern“ ' +
                                  'hebt ihn als Datei auf.';
        storageLine.hidden = false;
      }
    }, () => {});
  }

  // ------------------------------------------------------------ for parents

  const noteLine = document.getElementById('nachricht');
  function note(text) {
    noteLine.textContent = text;
    noteLine.hidden = !text;
  }
  function ready() {
    if (storageProblem) {
      note('Der Browser hält keinen Verlauf für diese Seite: ' + storageProblem);
      return false;
    }
    if (!runtimeInitialized) {
      note('MATHE-Ziffel wird noch geladen.');
      return false;
    }
    return true;
  }
  // A string the program malloc'd, freed.
  function takeString(ptr) {
    const text = UTF8ToString(ptr);
    _free(ptr);
    return text;
  }

  document.getElementById('bericht').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (!ready()) return;
    const ptr = _ziffel_report_html();
    if (!ptr) {
      note('Der Verlauf kann nicht gelesen werden.');
      return;
    }
    const url = URL.createObjectURL(new Blob([takeString(ptr)], {type: 'text/html;charset=utf-8'}));
    if (!window.open(url, '_blank')) note('Der Browser hat das Fenster für den Bericht blockiert.');
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });

  document.getElementById('sichern').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (!ready()) return;
    let bytes;
    try {
      bytes = FS.readFile(kRecordFile);
    } catch (error) {
      note('Es gibt noch keinen Verlauf.');
      return;
    }
    downloadBytes('verlauf.sqlite', bytes, 'application/vnd.sqlite3');
  });

  const loadInput = document.getElementById('ladedatei');
  document.getElementById('laden').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (ready()) loadInput.click();
  });
  loadInput.addEventListener('change', async () => {
    const file = loadInput.files[0];
    loadInput.value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    // The desktop keeps its record in WAL mode, which the page's SQLite is built without: the
    // file alone (its WAL is not given) reads the same as a file in rollback mode, which is what
    // header bytes 18 and 19 say then.
    if (new TextDecoder().decode(bytes.subarray(0, 16)) === 'SQLite format 3\0' &&
        bytes[18] === 2 && bytes[19] === 2) {
      bytes[18] = 1;
      bytes[19] = 1;
    }
    const copy = '/tmp/laden.sqlite';
    FS.writeFile(copy, bytes);
    const pathPtr = _malloc(lengthBytesUTF8(copy) + 1);
    stringToUTF8(copy, pathPtr, lengthBytesUTF8(copy) + 1);
    const messagePtr = _malloc(4);
    const added = _ziffel_record_load(pathPtr, messagePtr);
    const message = takeString(HEAPU32[messagePtr >> 2]);
    _free(messagePtr);
    _free(pathPtr);
    for (const name of [copy, copy + '-journal', copy + '-wal', copy + '-shm']) {
      try { FS.unlink(name); } catch (error) { /* not there */ }
    }
    if (added < 0) {
      note('„' + file.name + '“ ist kein Verlauf, der sich laden lässt (' + message + ').');
      return;
    }
    note(added === 1 ? '1 neue Antwort aus „' + file.name + '“ übernommen.'
                     : added + ' neue Antworten aus „' + file.name + '“ übernommen.');
    keepFolder();
  });

  // The children's list, one name a line: the box "Wer rechnet heute?" offers it after the title
  // at the next start.
  const childrenText = document.getElementById('kinderliste');
  function showChildren() {
    try {
      childrenText.value = FS.readFile(kChildrenFile, {encoding: 'utf8'}).replace(/\n$/, '');
    } catch (error) {
      childrenText.value = '';
    }
  }
  document.getElementById('kinderspeichern').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (!ready()) return;
    const names = childrenText.value.split(/\r?\n/).map((n) => n.trim()).filter((n) => n);
    FS.mkdirTree(kFolder + '/ziffel');
    FS.writeFile(kChildrenFile, names.length ? names.join('\n') + '\n' : '');
    childrenText.value = names.join('\n');
    keepFolder(kChildrenFile);
    note(names.length > 1 ? 'Gespeichert. Beim nächsten Start fragt MATHE-Ziffel nach dem Titel, ' +
                            'wer heute rechnet.'
                          : 'Gespeichert.');
  });

  // "Übungsblatt aus Fehlern": the worksheet of mistakes of the record (of the child chosen after
  // the title, if any) as a PDF, named as the desktop names a printed document.
  document.getElementById('fehlerblatt').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (!ready()) return;
    const out = _malloc(8);
    const size = _ziffel_mistake_sheet_pdf(out, out + 4);
    const pdf = HEAPU32[out >> 2], text = HEAPU32[(out >> 2) + 1];
    _free(out);
    const message = text ? takeString(text) : '';
    if (size > 0) {
      downloadBytes(message, HEAPU8.slice(pdf, pdf + size), 'application/pdf');
      _free(pdf);
      note('');
    } else if (size === 0) {
      note('Im Verlauf steht noch keine falsche Antwort.');
    } else {
      note('Das Übungsblatt aus Fehlern kann nicht gemacht werden (' + message + ').');
    }
  });

  // ------------------------------------------------------------ test hooks

  // Quoted, as every name read from outside: the build's minifier keeps only those.
  window['ziffelScreen'] = screen;
  window['ziffelWakeups'] = 0;  // how often the program ran again or drew a frame
  window['ziffelShots'] = {};
  window['ziffelKeyLog'] = [];
  window['ziffelToneLog'] = [];
  window['ziffelAudioState'] = () => (audio ? audio.state : null);
  window['ziffelFirstFrameMs'] = null;
  window['ziffelFirstPictureMs'] = null;
  window['ziffelScriptDone'] = false;
  window['ziffelExitCode'] = null;
  window['ziffelDocuments'] = documents;
  window['ziffelFolderKept'] = folderKept;

  function status(text) { document.getElementById('meldung').textContent = text; }

  return {
    paramCopy: (name) => {
      const value = params.get(name);
      if (value === null) return 0;
      const size = lengthBytesUTF8(value) + 1;
      const out = _malloc(size);
      stringToUTF8(value, out, size);
      return out;
    },
    localMs: () => Date.now() - new Date().getTimezoneOffset() * 60000,
    nextEvent: (numbers, text, size) => {
      const e = events.shift();
      if (!e) return 0;
      HEAP32.set(e.n, numbers >> 2);
      stringToUTF8(e.text, text, size);
      return e.type;
    },
    // Resolves after ms (never when ms < 0), or with wakeOnInput as soon as an event comes (at
    // once when one is waiting); 0 lets the browser run once.
    wait: (ms, wakeOnInput) => new Promise((resolve) => {
      ++window['ziffelWakeups'];
      const done = () => { wake = null; clearTimeout(timer); resolve(); };
      const now = wakeOnInput && events.length;
      const timer = now || ms >= 0 ? setTimeout(done, now ? 0 : ms) : null;
      wake = wakeOnInput ? done : null;
    }),
    present: (ptr, width, height) => {
      ++window['ziffelWakeups'];
      const resized = screen.width !== width || screen.height !== height;
      if (resized || !image) {
        screen.width = width;
        screen.height = height;
        image = screenContext.createImageData(width, height);
      }
      image.data.set(HEAPU8.subarray(ptr, ptr + width * height * 4));
      screenContext.putImageData(image, 0, 0);
      if (resized) fit();
      else show();
      if (!shown) {
        shown = true;
        window['ziffelFirstFrameMs'] = performance.now();
        status('');
      }
      if (window['ziffelFirstPictureMs'] === null) {  // the first frame that shows something
        const d = image.data;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i] || d[i + 1] || d[i + 2]) {
            window['ziffelFirstPictureMs'] = performance.now();
            break;
          }
        }
      }
    },
    speaker,
    shot: (name) => {
      window['ziffelShots'][name] = {
        'width': screen.width, 'height': screen.height, 'url': screen.toDataURL('image/png'),
      };
    },
    printed,
    mouseCursor: (shownByProgram) => { canvas.style.cursor = shownByProgram ? 'none' : 'default'; },
    keyLogged: (character, scan) => window['ziffelKeyLog'].push([character, scan]),
    scriptDone: () => { window['ziffelScriptDone'] = true; },
    ended: (code) => {
      window['ziffelExitCode'] = code;
      status('MATHE-Ziffel ist beendet. Neu laden startet es wieder.');
    },
    refused: (message) => { status(message); console.error(message); },
    keepFolder: () => keepFolder(),
  };
})();
