// SPDX-License-Identifier: MIT
// program_frames.cpp - plasmaglobe itself, headless and unpaced
// (GLOBE_VIDEO=none GLOBE_FPS=0), with the loops of each vector set this
// processor has, beside its frame measured here (the plasma, its phases
// moved on, the draw) and the straight transcription of that frame, taken
// in turns. A frame of the program is the time of a run of N frames less
// that of a run of none (its start and end); its standard input is a pipe
// that stays open and silent, as a terminal nobody types in.
#include "globe_bench.h"
#include "straight.h"
#include "turns.h"

#include <globe/pc.h>
#include <globe/plasma.h>
#include <globe/sphere.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {
constexpr long program_frames = 400000;

// The program beside this benchmark's own file.
std::string program_path()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : (self.parent_path() / "plasmaglobe").string();
}

// The seconds a run of `frames` frames of `program` takes with `vector`'s
// loops; negative when it could not be run or failed.
double run_seconds(const std::string& program, PcVector vector, long frames, int silent_input)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GLOBE_", 6) != 0) env.push_back(*e);
    for (std::string setting : {"GLOBE_VIDEO=none", "GLOBE_FPS=0", "GLOBE_TIME=1766200000"}) env.push_back(setting);
    env.push_back("GLOBE_FRAMES=" + std::to_string(frames));
    env.push_back(std::string("GLOBE_SIMD=") + pc_vector_name(vector));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, silent_input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// plasmaglobe's frame loop for `n` frames, as written down with `straight`.
void frames(const SphereMap& map, long n, bool straight)
{
    static int16_t phase = 120;
    for (long i = 0; i < n; ++i) {
        straight ? plasma_six_lookups() : render_plasma();
        advance_plasma();
        phase = int16_t((phase + 1) % 255);
        straight ? sphere_draw_straight(map, texture, phase) : sphere_draw(map, texture, phase);
        benchmark::ClobberMemory();
    }
}
}

void program_frames_report(int rounds)
{
    const std::string program = program_path();
    int silent[2];
    if (program.empty() || access(program.c_str(), X_OK) != 0 || pipe2(silent, O_CLOEXEC) != 0) {
        std::printf("\nplasmaglobe is not built beside globe_bench: the program's frames are not measured\n");
        return;
    }
    std::vector<PcVector> sets;
    for (PcVector vector : pc_vectors)
        if (pc_has_vector(vector)) sets.push_back(vector);
    const PcVector was = pc_vector();
    const SphereMap map = sphere_build(255, 60);

    bool failed = false;
    std::vector<Batch> cases;   // each set's program and frame, then the straight frame
    for (PcVector vector : sets) {
        cases.push_back([&, vector] {
            double none = run_seconds(program, vector, 0, silent[0]);
            double all = run_seconds(program, vector, program_frames, silent[0]);
            failed = failed || none < 0 || all < 0;
            return (all - none) * 1e9 / double(program_frames);
        });
        cases.push_back(batch_of([&map, vector](long n) {
            pc_vector_use(vector);
            frames(map, n, false);
        }));
    }
    cases.push_back(batch_of([&map](long n) { frames(map, n, true); }));
    const Rounds ns = take_turns(cases, rounds);
    close(silent[0]);
    close(silent[1]);
    pc_vector_use(was);
    if (failed) {
        std::printf("\n%s did not run to its end: the program's frames are not measured\n", program.c_str());
        return;
    }

    const std::vector<double>& straight = ns.back();
    std::printf("\nplasmaglobe headless and unpaced (%ld frames less none), and its frame here: ns a frame, the median "
                "of %d rounds taken in turns (range); the straight frame %s\n",
                program_frames, rounds, shown(spread(straight), "%.0f").c_str());
    std::printf("%-11s %-22s %-22s %-22s %-22s\n", "loops", "plasmaglobe", "frame here", "plasmaglobe/frame",
                "straight/plasmaglobe");
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<double>&whole = ns[2 * s], &frame = ns[2 * s + 1];
        std::printf("%-11s %-22s %-22s %-22s %-22s\n", pc_vector_name(sets[s]), shown(spread(whole), "%.0f").c_str(),
                    shown(spread(frame), "%.0f").c_str(), shown(spread(over(whole, frame)), "%.2f").c_str(),
                    shown(spread(over(straight, whole)), "%.1f").c_str());
    }
}
