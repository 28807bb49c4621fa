// SPDX-License-Identifier: MIT
// page.js - the page: the settings from its address, the program chosen
// (plasmaglobe, rawglobe with the Earth, or rawglobe with a picture the
// user picks or drops, or a NAME.raw and NAME.pal), one run of it at a time
// as the host's other side (web/host.cpp), the keys (and taps standing for
// them), the screenshot, the recording and the pair made from a picture;
// the controls for the address's settings, the address kept in step with
// them, and a run started again. Each program is its own module script,
// loaded when first chosen; every run is a fresh instance of it. A run the
// page leaves is never woken again. Once opened, a service worker keeps the
// page's files, so it runs with no network.
"use strict";

// The address's settings and the environment variables they become.
const PAGE_SETTINGS = {fps: "GLOBE_FPS", frames: "GLOBE_FRAMES", time: "GLOBE_TIME", keys: "GLOBE_KEYS",
                       screenshot: "GLOBE_SCREENSHOT"};
const PAGE_PARAMETERS = ["program", "name", ...Object.keys(PAGE_SETTINGS)];
// A picture's two files are read whole; no valid one comes near this.
const PAGE_FILE_LIMIT = 1 << 20;
// The folders a run works in, in the program's own file system: the
// sample's, where rawglobe's build puts the Earth (web/CMakeLists.txt), and
// the user's own, which holds nothing but the files the user gave.
const PAGE_SAMPLE_FOLDER = "/sample", PAGE_OWN_FOLDER = "/own";

const pageState = {
    run: null,          // the run under way or ended last
    last: null,         // what that run started: {program, args, files}, for Run again
    modules: {},        // program name -> promise of its module factory
    recorder: null,
    made: null,         // the pair made from the last picture: {name, raw, pal}
    picture: null,      // that picture's file, made again when the smoothing changes
};

// The settings as the address gives them: {program, name, env}, or {error}
// with the one line that refuses them.
function pageAddress() {
    const query = new URLSearchParams(location.search);
    const known = `${PAGE_PARAMETERS.slice(0, -1).join(", ")} or ${PAGE_PARAMETERS.at(-1)}`;
    for (const [key, value] of query)
        if (!PAGE_PARAMETERS.includes(key)) return {error: `globe: ${key}=${value} is not a setting: ${known}`};
    const program = query.get("program") || "plasmaglobe";
    if (program !== "plasmaglobe" && program !== "rawglobe")
        return {error: `globe: program=${program} is not valid: plasmaglobe or rawglobe`};
    const env = {};
    for (const [key, variable] of Object.entries(PAGE_SETTINGS)) {
        const value = query.get(key);
        if (value === null || value === "" || (key === "screenshot" && value === "0")) continue;
        // screenshot=1 keeps it under the program's name; a name ending in
        // .png is taken as it is, anything else refused as natively.
        env[variable] = key === "screenshot" && value === "1" ? `${program}.png` : value;
    }
    return {program, name: query.get("name") || "earth", env};
}

// The address with `changes` ({key: value}, null to leave a key out), in
// place of the one shown, so that it can be shared as the page stands.
function pageSetAddress(changes) {
    const query = new URLSearchParams(location.search);
    for (const [key, value] of Object.entries(changes))
        if (value === null || value === "") query.delete(key);
        else query.set(key, value);
    const search = query.toString();
    history.replaceState(null, "", search ? `?${search}` : location.pathname);
}

// A line the program writes on its standard error, in the page's words: a
// setting it refuses is named as the address gives it (fps=abc, not
// GLOBE_FPS=abc).
function pageWords(line) {
    for (const [key, variable] of Object.entries(PAGE_SETTINGS)) line = line.replaceAll(`${variable}=`, `${key}=`);
    return line;
}

// The program's module factory, its script loaded on first use.
function pageLoad(program) {
    if (!pageState.modules[program])
        pageState.modules[program] = new Promise((resolve, reject) => {
            const script = document.createElement("script");
            script.src = `${program}.js`;
            script.onload = () => resolve(window[`globe_${program}`]);
            script.onerror = () => reject(new Error(`cannot load ${script.src}`));
            document.head.append(script);
        });
    return pageState.modules[program];
}

// A zero-length wait that still lets the browser do its work: a message to
// itself, which no timer's minimum delays.
const pageChannel = new MessageChannel();
const pageWaiting = [];
pageChannel.port1.onmessage = () => pageWaiting.shift()();

// The host's other side for one run; everything it hands over after the
// page has left the run is dropped.
function pageHost(run) {
    return {
        graphicsBegin() {
            if (!run.alive) return;
            screenSetMode("graphics");
            pageControls();
        },
        frame(picture, x, y, width, height) {
            if (!run.alive) return;
            screenShow(picture, x, y, width, height);
            ++run.drawCount;
            if (++run.frameCount === 1) pageControls();
        },
        frameAgain() {
            if (run.alive) ++run.frameCount;
        },
        graphicsEnd(picture, screenshot) {
            if (!run.alive) return;
            screenShow(picture);
            pageRecordStop();
            screenSetMode("text");
            pageControls();
            if (screenshot)
                pngIndexed(picture.pixels(), picture.palette()).then(png => pageKeepScreenshot(run, png, screenshot));
        },
        key() { return run.keys.length ? run.keys.shift() : -1; },
        sleep(ms) {
            return new Promise(resolve => {
                const wake = () => { if (run.alive) resolve(); };
                if (ms > 0) setTimeout(wake, ms);
                else {
                    pageWaiting.push(wake);
                    pageChannel.port2.postMessage(0);
                }
            });
        },
    };
}

// Leaves the run under way, if any, for a blank text screen.
function pageLeave() {
    if (pageState.run) pageState.run.alive = false;
    pageRecordStop();
    document.getElementById("screenshot")?.remove();
    screenClearPicture();
    screenSetMode("text");
    textClear();
    screenMonitor().dataset.run = "ended";
    pageControls();
}

// Starts `program` with `args` in a fresh instance: in the sample's folder,
// or given files ({name, bytes}) in the user's own.
function pageStart(program, args, files) {
    pageLeave();
    // frameCount: the frames the VGA scanned out; drawCount: those drawn,
    // which differed from the one before.
    const run = {program, alive: true, ended: false, keys: [], frameCount: 0, drawCount: 0};
    pageState.run = run;
    pageState.last = {program, args, files};
    screenMonitor().dataset.run = "running";
    const print = line => { if (run.alive) textWrite(`${line}\n`); };
    const printErr = line => print(pageWords(line));
    const ended = () => {
        if (!run.alive || run.ended) return;
        run.ended = true;
        screenMonitor().dataset.run = "ended";
        pageControls();
    };
    // A copy of the arguments for each run: some releases of the runtime
    // take them from the array they are given.
    pageLoad(program).then(factory => factory({
        thisProgram: program, arguments: [...args], env: pageAddress().env, files,
        folder: files.length ? PAGE_OWN_FOLDER : PAGE_SAMPLE_FOLDER,
        print, printErr, page: pageHost(run), onExit: ended,
    })).catch(error => {
        if ((!error || error.name !== "ExitStatus") && run.alive) textSay(`globe: ${program} stopped: ${error && error.message || error}`);
        ended();
    });
}

// The screenshot the settings asked for, held by the page for scripts to read.
function pageKeepScreenshot(run, png, name) {
    if (!run.alive) return;
    const reader = new FileReader();
    reader.onload = () => {
        if (!run.alive) return;
        const image = document.createElement("img");
        image.id = "screenshot";
        image.alt = `The screen as ${run.program} left graphics mode`;
        image.title = name;
        image.src = reader.result;
        document.getElementById("kept").replaceChildren(image);
    };
    reader.readAsDataURL(png);
}

function pageDownload(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function pageScreenshot() {
    const {picture} = screenState;
    if (picture)
        pngIndexed(picture.pixels(), picture.palette()).then(png => pageDownload(png, `${pageState.run.program}.png`));
}

function pageRecordStart() {
    const stream = screenState.frame.captureStream(70);
    const type = ["video/webm;codecs=vp9", "video/webm;codecs=vp8", "video/webm"].find(
        t => MediaRecorder.isTypeSupported(t));
    const recorder = new MediaRecorder(stream, type ? {mimeType: type} : {});
    const parts = [], name = `${pageState.run.program}.webm`;
    recorder.ondataavailable = e => { if (e.data.size) parts.push(e.data); };
    // The VGA's screen is 4:3 whatever its pixels: 320 x 240 to a player.
    recorder.onstop = async () => {
        const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
        pageDownload(new Blob([webmWithDisplaySize(bytes, 320, 240)], {type: "video/webm"}), name);
    };
    recorder.start();
    pageState.recorder = recorder;
    pageControls();
}

// Ends a recording under way, which then downloads.
function pageRecordStop() {
    if (!pageState.recorder) return;
    pageState.recorder.stop();
    pageState.recorder = null;
    pageControls();
}

// The buttons that can act now: the screenshot only of a picture on the
// screen (the text screen is not one), the record button while there is
// one to record, Escape while a program runs, Run again once it has ended.
function pageControls() {
    const run = pageState.run, graphics = screenMonitor().dataset.mode === "graphics";
    const running = Boolean(run && run.alive && !run.ended);
    document.getElementById("shoot").disabled = !(run && run.alive && graphics && screenState.picture);
    document.getElementById("escape").disabled = !running;
    document.getElementById("again").disabled = !pageCanRunAgain();
    document.getElementById("save").disabled = !pageState.made;
    const record = document.getElementById("record");
    const canRecord = typeof MediaRecorder !== "undefined" && run && run.alive && !run.ended && graphics;
    record.disabled = !canRecord && !pageState.recorder;
    record.textContent = pageState.recorder ? "Stop recording" : "Record";
}

// The run that ended last, once more, with the settings the address has
// now; `underWay` also starts the one under way afresh.
function pageCanRunAgain() {
    const run = pageState.run;
    return Boolean(pageState.last && run && (!run.alive || run.ended));
}
function pageRunAgain(underWay = false) {
    if (!pageState.last || !(underWay || pageCanRunAgain())) return;
    const {program, args, files} = pageState.last;
    pageStart(program, args, files);
}

// The address's program and sample for a choice; a picture of one's own is
// asked for by any name but the sample's.
const PAGE_CHOICES = {plasmaglobe: {program: null, name: null}, earth: {program: "rawglobe", name: "earth"},
                      pair: {program: "rawglobe", name: "picture"}};

// The program the choice names, from the start; a picture of one's own
// waits for its file.
function pageChoose(choice) {
    document.getElementById("pick").hidden = choice !== "pair";
    pageState.made = pageState.picture = null;
    pageSetAddress(PAGE_CHOICES[choice]);
    if (choice === "plasmaglobe") pageStart("plasmaglobe", [], []);
    else if (choice === "earth") pageStart("rawglobe", ["earth"], []);
    else {
        pageLeave();
        pageState.last = null;
        textSay("Pick or drop a picture (PNG, JPEG, GIF, WebP or any other this browser shows), or the two files " +
                "NAME.raw and NAME.pal made by rawconv.");
        pageControls();
    }
}

// A setting's control changed: the address takes it, and the program shown
// runs again with it (a picture of one's own once it is given).
function pageSettingChanged(input) {
    pageSetAddress({[input.id]: input.value});
    pageRunAgain(true);
}

// What the user picked or dropped: one picture, or a pair.
function pageGive(fileList) {
    const files = Array.from(fileList);
    document.getElementById("program").value = "pair";
    document.getElementById("pick").hidden = false;
    pageState.made = pageState.picture = null;
    if (files.length === 1 && !/\.(raw|pal)$/i.test(files[0].name)) return pagePicture(files[0]);
    return pagePair(files);
}

function pageRefuse(line) {
    pageLeave();
    pageState.last = null;
    textSay(line);
    pageControls();
}

// Two files NAME.raw and NAME.pal, read as bytes and handed to rawglobe
// NAME in its own file system, where nothing but the loaders reads them.
async function pagePair(files) {
    const raw = files.find(f => /\.raw$/i.test(f.name));
    const name = raw ? raw.name.slice(0, -4) : "";
    const pal = files.find(f => f.name.toLowerCase() === `${name.toLowerCase()}.pal`);
    if (files.length !== 2 || !raw || !pal || !name)
        return pageRefuse("globe: give a picture, or two files NAME.raw and NAME.pal with the same NAME");
    for (const f of [raw, pal])
        if (f.size > PAGE_FILE_LIMIT)
            return pageRefuse(`globe: ${f.name} has ${f.size} bytes; the page reads files of up to ${PAGE_FILE_LIMIT}`);
    const bytes = await Promise.all([raw, pal].map(f => f.arrayBuffer()));
    pageRun(name, new Uint8Array(bytes[0]), new Uint8Array(bytes[1]));
}

function pageRun(name, raw, pal) {
    pageSetAddress({program: "rawglobe", name: name === "earth" ? "picture" : name});
    pageStart("rawglobe", [name], [{name: `${name}.raw`, bytes: raw}, {name: `${name}.pal`, bytes: pal}]);
}

// A picture made into a pair as rawconv makes one (picture.js), shown on
// the globe and kept for Save pair.
async function pagePicture(file) {
    pageLeave();
    pageState.last = null;
    textSay(`globe: converting ${file.name}`);
    pageState.picture = file;
    const pair = await pictureToPair(file, document.getElementById("nearest").checked);
    if (pageState.picture !== file) return;   // another was given meanwhile
    if (pair.error) return pageRefuse(pair.error);
    pageState.made = pair;
    pageRun(pair.name, pair.raw, pair.pal);
}

// NAME.raw and NAME.pal as the page made them, which the native rawglobe
// shows the same.
function pageSavePair() {
    const pair = pageState.made;
    if (!pair) return;
    pageDownload(new Blob([pair.raw], {type: "application/octet-stream"}), `${pair.name}.raw`);
    pageDownload(new Blob([pair.pal], {type: "application/octet-stream"}), `${pair.name}.pal`);
}

// A key for the program under way, if any.
function pageSend(codes) {
    const run = pageState.run;
    if (!run || !run.alive || run.ended) return false;
    run.keys.push(...codes);
    return true;
}

function pageKey(event) {
    if (event.target.closest && event.target.closest("select, input")) return;
    if (event.key === "Enter" && event.altKey) {
        event.preventDefault();
        return screenFullscreen();
    }
    const codes = keyCodes(event);
    if (codes && pageSend(codes)) event.preventDefault();
}

// Taps on the screen, for a phone without keys: one finger is Space, a
// second finger down makes it Escape; once the program has ended, a tap
// runs it again. A mouse's click is a tap too.
function pageTaps(monitor) {
    const down = new Set();
    let escaped = false;
    monitor.addEventListener("pointerdown", e => {
        down.add(e.pointerId);
        if (down.size === 2 && !escaped) {
            escaped = true;
            pageSend([27]);
        }
    });
    const lift = tapped => e => {
        if (!down.delete(e.pointerId) || down.size) return;
        if (tapped && !escaped && !pageSend([32])) pageRunAgain();
        escaped = false;
    };
    monitor.addEventListener("pointerup", lift(true));
    monitor.addEventListener("pointercancel", lift(false));
}

function pageInit() {
    const choice = document.getElementById("program");
    // Once chosen, the keys go to the program, not to the choice.
    choice.addEventListener("change", () => {
        choice.blur();
        pageChoose(choice.value);
    });
    document.getElementById("files").addEventListener("change", e => {
        e.target.blur();
        if (e.target.files.length) pageGive(e.target.files);
    });
    document.getElementById("nearest").addEventListener("change", e => {
        e.target.blur();
        if (pageState.picture) pagePicture(pageState.picture);
    });
    document.getElementById("save").addEventListener("click", pageSavePair);
    document.getElementById("escape").addEventListener("click", () => pageSend([27]));
    document.getElementById("again").addEventListener("click", () => pageRunAgain());
    const query = new URLSearchParams(location.search);
    for (const id of ["fps", "frames"]) {
        const input = document.getElementById(id);
        if (/^\d+$/.test(query.get(id) || "")) input.value = query.get(id);
        input.addEventListener("change", () => pageSettingChanged(input));
        // Enter in the field takes the value, and the keys go back to the program.
        input.addEventListener("keydown", e => { if (e.key === "Enter") input.blur(); });
    }
    pageTaps(screenMonitor());
    document.getElementById("fullscreen").addEventListener("click", screenFullscreen);
    document.getElementById("shoot").addEventListener("click", pageScreenshot);
    document.getElementById("record").addEventListener("click",
        () => pageState.recorder ? pageRecordStop() : pageRecordStart());
    for (const button of document.querySelectorAll("button"))
        button.addEventListener("click", () => button.blur());   // keys go on to the program
    document.addEventListener("keydown", pageKey);
    document.addEventListener("dragover", e => e.preventDefault());
    document.addEventListener("drop", e => {
        e.preventDefault();
        if (e.dataTransfer && e.dataTransfer.files.length) pageGive(e.dataTransfer.files);
    });

    pageKeepOffline();
    const address = pageAddress();
    if (address.error) {
        pageLeave();
        return textSay(address.error);
    }
    // A NAME other than the sample's can only be the user's own, which the
    // page asks for.
    choice.value = address.program === "plasmaglobe" ? "plasmaglobe" : address.name === "earth" ? "earth" : "pair";
    if (choice.value === "pair") return pageChoose("pair");
    pageStart(address.program, address.program === "rawglobe" ? [address.name] : [], []);
}

// The service worker that keeps the page's files for a visit with no
// network; a page opened from the file system has none, nor needs one.
function pageKeepOffline() {
    if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
}

pageInit();
