// The page's side of the game: the host object that serves the core's calls, the data folder on
// IndexedDB, the QA query (?seed=N&script=URL), the first touch that unlocks sound and the
// page's visibility as background and foreground.
var params = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');

Module.qa = {
    seed: params.has('seed') ? Math.max(0, parseInt(params.get('seed'), 10) || 0) : -1,
    script: params.get('script'),
    device: params.get('device'),
};

Module.host = {
    // The scene ids the game said it entered, oldest first.
    scenes: [],
    // A best list kept in the page's own storage: the page has no ranking service.
    reportScore: function (score, board) {
        // A script run keeps to its own data, as its store does: the player's list stays theirs.
        if (Module.qa.script !== null) {
            return;
        }
        var key = 'cloudstepper.ranking.' + board;
        var best = [];
        try {
            best = JSON.parse(localStorage.getItem(key) || '[]');
        } catch (e) {
            best = [];
        }
        best.push(score);
        best.sort(function (a, b) { return b - a; });
        best = best.slice(0, 10);
        try {
            localStorage.setItem(key, JSON.stringify(best));
        } catch (e) {
            console.warn('host: ranking not kept: ' + e);
        }
    },
    openTab: function (url) {
        // A script run never opens tabs; the trace already says what was asked.
        if (Module.qa.script === null) {
            window.open(url, '_blank', 'noopener');
        }
    },
    spinner: function (shown) {
        var spinner = document.getElementById('spinner');
        if (spinner) {
            spinner.style.display = shown ? 'block' : 'none';
        }
    },
    call: function (method, text, text2, number, number2) {
        switch (method) {
        case 'rankingReportScore':
            this.reportScore(number, number2);
            return;
        case 'rankingShowLeaderBoard':
            console.log('host: best scores of board ' + number + ': ' +
                (localStorage.getItem('cloudstepper.ranking.' + number) || '[]'));
            return;
        case 'launchWebView':
            this.openTab(text);
            return;
        case 'launchTwitterWithMessage':
        case 'launchTwitterWithImage':
            // A page cannot attach the picture to a tweet: the message goes alone.
            this.openTab('https://twitter.com/intent/tweet?text=' + encodeURIComponent(text));
            return;
        case 'showIndicator':
            this.spinner(true);
            return;
        case 'hideIndicator':
            this.spinner(false);
            return;
        case 'onSceneEnter':
            // Kept for the page's own checks (tools/web/check.py).
            this.scenes.push(number);
            return;
        case 'setWindowSize':
            return;
        default:
            // Advertisements and analytics: the page has neither.
            console.log('host: ' + method + (text ? ' ' + text : '') +
                (number ? ' ' + number : ''));
        }
    },
    ask: function (method) {
        // The page's storage needs no permission.
        return method === 'permissionCheckExternalStorage' ||
            method === 'requestPermissionExternalStorage';
    },
};

// The data folder lives in IndexedDB: read once before the game starts, written back after
// the game changes a file. A write is durable once syncfs says done.
Module.store = {
    busy: false,
    again: false,
    sync: function () {
        if (this.busy) {
            this.again = true;
            return;
        }
        this.busy = true;
        var store = this;
        FS.syncfs(false, function (error) {
            store.busy = false;
            if (error) {
                console.error('store: the data folder was not saved (kept in memory): ' + error);
            }
            Module._web_storeSynced(error ? 0 : 1);
            if (store.again) {
                store.again = false;
                store.sync();
            }
        });
    },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
    FS.mkdir('/data');
    if (Module.qa.script !== null) {
        // A QA run starts from an empty data folder of its own, as a native run with a fresh
        // --data-dir does, and fetches its script first.
        addRunDependency('qa-script');
        fetch(Module.qa.script).then(function (response) {
            if (!response.ok) {
                throw new Error('HTTP ' + response.status);
            }
            return response.arrayBuffer();
        }).then(function (bytes) {
            FS.writeFile('/qa.script', new Uint8Array(bytes));
            removeRunDependency('qa-script');
        }).catch(function (error) {
            // The runner then says it cannot read the script and the run exits 1.
            console.error('qa: cannot fetch the script ' + Module.qa.script + ': ' + error);
            removeRunDependency('qa-script');
        });
        return;
    }
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('data-folder');
    FS.syncfs(true, function (error) {
        if (error) {
            console.error('store: the saved data folder cannot be read: ' + error);
        }
        removeRunDependency('data-folder');
    });
});

Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.error(text); };

if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
        if (Module._web_visibility) {
            Module._web_visibility(document.hidden ? 1 : 0);
        }
    });
    // Browsers keep sound off until the page is touched.
    var unlock = function () {
        var sdl = Module.SDL2;
        if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') {
            sdl.audioContext.resume();
        }
    };
    ['pointerdown', 'touchstart', 'keydown'].forEach(function (name) {
        document.addEventListener(name, unlock, true);
    });
}
