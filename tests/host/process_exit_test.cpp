// A host that exits with the plug-in still loaded, without sending the clean-up
// message, must still be able to exit: the workers parked between calls stop with it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "standin/standin_host.h"

namespace {

// A film and enough Q values that the call spreads over every processor.
void callSpreadOverWorkers() {
    tessan::standin::Host host;
    std::string error;
    std::unique_ptr<tessan::standin::Plugin> plugin =
        tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
    if (!plugin) std::_Exit(2);
    std::vector<double> film = {100, 1, 0, 2.07, 1e-7, 3};
    for (int layer = 0; layer < 100; ++layer) {
        const double sld = layer % 2 ? 9.4 : -1.9;
        film.insert(film.end(), {30, sld, 0, 4});
    }
    film[0] = 100;
    std::vector<double> q(100000);
    for (size_t i = 0; i < q.size(); ++i) q[i] = 0.005 + 0.3 * static_cast<double>(i) / q.size();
    using tessan::standin::Arg;
    const auto result = plugin->call("TessanAll", {Arg::wave(host.makeWave(film)),
                                                   Arg::wave(host.makeWave(TESSAN_WAVE_FLOAT64, 100000)),
                                                   Arg::wave(host.makeWave(q))});
    if (result.code != 0) std::_Exit(3);
    // Neither the clean-up message nor an unload: the process simply ends, running the
    // static destructors of everything still loaded.
    plugin.release();
    std::exit(0);
}

TEST(ProcessExit, AHostThatExitsWithoutCleaningUpStillExits) {
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) callSpreadOverWorkers();

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process did not exit within 30 s";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
