// SPDX-License-Identifier: MIT
// pre.js - runs inside each program's module before its C++ starts: the
// settings the page took from its address become the environment the
// machine reads them from, the program works in the folder the page names
// (the sample's, or one of the user's own, so that no name of the user's
// meets the sample's files), a picture the user gave becomes files there,
// and the end of main is an exit, also when main returns only after the
// program has slept (its first return is then only the stack unwinding).
// (Written in the plain JavaScript that emscripten's optimiser reads.)
Module.preRun = [].concat(Module.preRun || [], function () {
    Object.assign(ENV, Module.env || {});
    FS.mkdirTree(Module.folder || "/");
    FS.chdir(Module.folder || "/");
    var files = Module.files || [];
    for (var i = 0; i < files.length; ++i) FS.writeFile(files[i].name, files[i].bytes);
    var main = Module._main;
    // The C++ main as the runtime calls it: Module._main in some releases of
    // emscripten, its own _main in others.
    Module._main = _main = function (argc, argv) {
        var status = main(argc, argv);
        if (Asyncify.currData) Asyncify.whenDone().then(function (status) {
            try {
                _exit(status);
            } catch (e) {
                if (!(e instanceof ExitStatus)) throw e;
            }
        });
        return status;
    };
});
