// The core's calls into the page's host object (pre.js: Module.host).
mergeInto(LibraryManager.library, {
    web_host_call: function (method, text, text2, number, number2) {
        Module.host.call(UTF8ToString(method), UTF8ToString(text), UTF8ToString(text2), number,
            number2);
    },
    // SDL's audio for the browser calls these from its inline JavaScript.
    web_host_call__deps: ['$autoResumeAudioContext', '$dynCall'],
    web_host_ask: function (method) {
        return Module.host.ask(UTF8ToString(method)) ? 1 : 0;
    },
    web_store_sync: function () {
        Module.store.sync();
    },
    web_query_seed: function () {
        return Module.qa.seed;
    },
    web_query_device: function () {
        var device = Module.qa.device;
        if (device === null) {
            return 0;
        }
        var size = lengthBytesUTF8(device) + 1;
        var text = _malloc(size);
        stringToUTF8(device, text, size);
        return text;
    },
    web_query_device__deps: ['malloc'],
    web_query_has_script: function () {
        return Module.qa.script !== null ? 1 : 0;
    },
    web_canvas_pixel_width: function () {
        return Math.max(1, Math.round(window.innerWidth * (window.devicePixelRatio || 1)));
    },
    web_canvas_pixel_height: function () {
        return Math.max(1, Math.round(window.innerHeight * (window.devicePixelRatio || 1)));
    },
    web_first_frame_shown: function () {
        // Since the page started loading: the check reads this line.
        console.log('first frame: ' + performance.now().toFixed(0) + ' ms');
    },
    web_qa_finished: function (status) {
        console.log('qa: exit ' + status);
    },
});
