// The page around the game: loads the module, keeps the per-user folder on IndexedDB, carries
// typing and composed input to the game, and tells it of the back button, a hidden tab and the
// on-screen keyboard. The names in @...@ are filled in with the build's hashed file names.
'use strict';
(function () {
  var FILES = { 'velmora.wasm': '@VELMORA_WASM@', 'velmora.data': '@VELMORA_DATA@' };
  var USER_FOLDER = '/libsdl';
  var canvas = document.getElementById('canvas');
  var textBox = document.getElementById('velmora-text');

  function failed(why) {
    document.body.classList.add('velmora-failed');
    document.getElementById('velmora-failed-why').textContent = String(why || '');
  }
  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) { failed('WebGL 2'); return; }

  var Module = window.Module = {
    canvas: canvas,
    locateFile: function (path) { return FILES[path] || path; },
    print: function () {},
    printErr: function (text) { if (window.console) console.warn(text); },
    onAbort: failed,
    preRun: [function () {
      // One tab holds the save at a time: the browser keeps the lock until the tab goes, however
      // it goes (a killed tab included), so a reload never finds it taken by its own past.
      if (navigator.locks) {
        Module.addRunDependency('velmora-save-lock');
        navigator.locks.request('velmora-save', { ifAvailable: true }, function (lock) {
          Module.velmoraHoldsSave = !!lock;
          Module.removeRunDependency('velmora-save-lock');
          return lock ? new Promise(function () {}) : undefined;
        });
      }
      // The per-user folder comes back from IndexedDB before the game starts reading it.
      FS.mkdir(USER_FOLDER);
      FS.mount(IDBFS, {}, USER_FOLDER);
      Module.addRunDependency('velmora-user-folder');
      FS.syncfs(true, function (err) {
        if (err && window.console) console.warn('the saved folder could not be read', err);
        Module.removeRunDependency('velmora-user-folder');
      });
    }],
    onVelmoraFirstFrame: function () {
      document.body.classList.add('velmora-ready');
      canvas.focus();
      if ('serviceWorker' in navigator && location.protocol !== 'file:')
        navigator.serviceWorker.register('sw.js').catch(function () {});
    },
    velmoraKeyboardHeight: 0,
    // The game's text field gained (on) or lost focus; type: default, password, number, email, url.
    velmoraKeyboard: function (on, type) {
      if (on) {
        textBox.type = type === 1 ? 'password' : 'text';
        textBox.inputMode = ['text', 'text', 'numeric', 'email', 'url'][type] || 'text';
        textBox.value = '';
        textBox.focus({ preventScroll: true });
      } else {
        textBox.blur();
        canvas.focus({ preventScroll: true });
      }
    }
  };

  function event(kind, value) { if (Module._velmora_page_event) Module._velmora_page_event(kind, value); }
  function text(kind, value) {
    if (Module.ccall) Module.ccall('velmora_page_text', null, ['number', 'string'], [kind, value]);
  }

  // Typing: what the box receives goes to the game and the box is emptied again. While an input
  // method composes, the game shows the composition; what it commits arrives as text.
  var composing = false;
  textBox.addEventListener('compositionstart', function () { composing = true; });
  textBox.addEventListener('compositionupdate', function (e) { text(1, e.data || ''); });
  textBox.addEventListener('compositionend', function (e) {
    composing = false;
    text(1, '');
    if (e.data) text(0, e.data);
    textBox.value = '';
  });
  textBox.addEventListener('input', function (e) {
    if (composing || e.isComposing) return;
    if (textBox.value) text(0, textBox.value);
    textBox.value = '';
  });
  var KEYS = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, Delete: 127,
               ArrowRight: 1073741903, ArrowLeft: 1073741904, ArrowDown: 1073741905, ArrowUp: 1073741906,
               Home: 1073741898, End: 1073741901 };
  textBox.addEventListener('keydown', function (e) {
    if (composing || e.isComposing || e.keyCode === 229) return;
    var code = KEYS[e.key];
    if (code === undefined) return;
    e.preventDefault();
    event(4, code);
  });
  // A long press is the game's own, not the browser's menu.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // A tap on the game while the box has focus: the box keeps it only if the game asks again.
  canvas.addEventListener('pointerdown', function () { if (document.activeElement !== textBox) canvas.focus({ preventScroll: true }); });

  // The keyboard covers the bottom of the visual viewport.
  if (window.visualViewport) {
    var measure = function () {
      var vv = window.visualViewport;
      Module.velmoraKeyboardHeight = Math.max(0, window.innerHeight - vv.height - vv.offsetTop);
    };
    window.visualViewport.addEventListener('resize', measure);
    window.visualViewport.addEventListener('scroll', measure);
  }

  // Back: one entry of our own stays on the history, so the button and the gesture come here.
  history.replaceState({ velmora: 'base' }, '');
  history.pushState({ velmora: 'game' }, '');
  window.addEventListener('popstate', function () {
    history.pushState({ velmora: 'game' }, '');
    event(3, 0);
  });

  // Hidden or leaving: the game pauses and flushes its save.
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') event(2, 0); });
  window.addEventListener('pagehide', function () { event(2, 0); });

  var script = document.createElement('script');
  script.src = '@VELMORA_JS@';
  script.onerror = function () { failed('the game could not be loaded'); };
  document.body.appendChild(script);
})();
