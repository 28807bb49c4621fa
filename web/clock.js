// SPDX-License-Identifier: MIT
// clock.js - the programs' clock in the page, replacing emscripten's own:
// the browser's monotonic milliseconds, read through the performance object
// taken once. Looking `performance` up on the window at every read costs
// several times the read itself, and the machine reads its clock at every
// keyboard poll. (An emscripten library: linked with --js-library.)
mergeInto(LibraryManager.library, {
    emscripten_get_now: ";var pageClock = performance;\n_emscripten_get_now = () => pageClock.now();",
});
