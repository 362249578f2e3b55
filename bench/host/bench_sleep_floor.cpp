// The least a thread that wakes every 10 ms can cost on this machine, natively, with nothing of the
// program and nothing of Wine: the floor under the hotkey watcher's figure in bench_rest, which
// reads the hotkey every 10 ms. Prints the processor time of 1,000 sleeps of 10 ms, in percent of
// one core, as the system counts it for the process (std::clock).
//
//   bench_sleep_floor [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: bench_sleep_floor [ROUNDS]\n");
        return 2;
    }
    const std::clock_t cpu_before = std::clock();
    const auto wall_before = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double cpu = static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC;
    std::printf("%ld sleeps of 10 ms over %.1f s: %.3f%% of one core, %.1f us a wake\n", rounds, wall,
                cpu / wall * 100, cpu / static_cast<double>(rounds) * 1e6);
    return 0;
}
