// The RTSP player against GStreamer's RTSP server on loopback: pictures reach
// the window's sink with Digest and Basic logins over TCP and UDP, H.265 too;
// a wrong password ends the play as refused; a stalled stream shows "no
// picture" and comes back.
#include "ChildServer.h"
#include "FrameSinks.h"
#include "RtspPlayer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A password with every character a URL gives a meaning to.
const std::string kPassword = "p@ss:w/rd%?#&";

struct CountingSink
{
    std::atomic<uint64_t> pictures{0};
    std::atomic<uint64_t> noPicture{0};
    std::atomic<bool> showsNoPicture{false};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    uint32_t window;

    explicit CountingSink(uint32_t handle) : window(handle) { SetFrameSink(window, &Receive, this); }
    ~CountingSink() { SetFrameSink(window, nullptr, nullptr); }

    static void Receive(void* user, uint32_t, const uint8_t* rgb, int width, int height, int)
    {
        auto* sink = static_cast<CountingSink*>(user);
        if (rgb == nullptr) {
            ++sink->noPicture;
            sink->showsNoPicture = true;
            return;
        }
        sink->width = width;
        sink->height = height;
        sink->showsNoPicture = false;
        ++sink->pictures;
    }
};

template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

ChildServer StartServer(const std::string& codec, const std::string& auth)
{
    return ChildServer({RTSP_TEST_SERVER, "--user", "viewer", "--password", kPassword, "--codec", codec, "--auth",
                        auth, "--size", "320x240", "--rate", "25"});
}

RtspSource Source(const ChildServer& server, const std::string& password, RtspTransport transport)
{
    return {"rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/stream", "viewer", password, transport};
}

} // namespace

TEST(RtspPlayerTest, AddressCarriesTheLoginPercentEncodedAndTcpIsTheDefaultTransport)
{
    EXPECT_EQ(RtspAddressWithLogin({"rtsp://10.0.0.5:554/profile_1?x=1", "ad min", "p@ss:w/rd%", {}}),
              "rtsp://ad%20min:p%40ss%3Aw%2Frd%25@10.0.0.5:554/profile_1?x=1");
    // Credentials in the camera's address give way to the login's.
    EXPECT_EQ(RtspAddressWithLogin({"RTSP://old:secret@cam/live", "u", "p", {}}), "rtsp://u:p@cam/live");
    EXPECT_EQ(RtspAddressWithLogin({"rtsp://cam", "", "", {}}), "rtsp://cam");
    EXPECT_EQ(RtspAddressWithLogin({"http://cam/live", "u", "p", {}}), "");
    EXPECT_EQ(RtspAddressWithLogin({"rtsp:///live", "u", "p", {}}), "");
    EXPECT_EQ(RtspAddressWithLogin({"rtsp://cam/live\r\nX: y", "u", "p", {}}), "");
    EXPECT_EQ(ParseRtspTransport(L"UDP"), RtspTransport::Udp);
    EXPECT_EQ(ParseRtspTransport(L"tcp"), RtspTransport::Tcp);
    EXPECT_EQ(ParseRtspTransport(L"anything"), RtspTransport::Tcp);
}

TEST(RtspPlayerTest, PlaysH264WithDigestOverTcpAndBasicOverUdpAndRefusesAWrongPassword)
{
    ChildServer digest = StartServer("h264", "digest");
    ChildServer basic = StartServer("h264", "basic");
    ASSERT_NE(digest.Port(), 0);
    ASSERT_NE(basic.Port(), 0);

    CountingSink overTcp(0x7001);
    CountingSink overUdp(0x7002);
    RtspPlayer tcpPlayer;
    RtspPlayer udpPlayer;
    ASSERT_TRUE(tcpPlayer.Start(Source(digest, kPassword, RtspTransport::Tcp), overTcp.window));
    ASSERT_TRUE(udpPlayer.Start(Source(basic, kPassword, RtspTransport::Udp), overUdp.window));
    EXPECT_EQ(tcpPlayer.WaitForPicture(15s), RtspState::Playing);
    EXPECT_EQ(udpPlayer.WaitForPicture(15s), RtspState::Playing);
    EXPECT_TRUE(WaitFor([&] { return overTcp.pictures >= 25 && overUdp.pictures >= 25; }, 10s))
        << overTcp.pictures << " and " << overUdp.pictures << " pictures";
    EXPECT_EQ(overTcp.width, 320);
    EXPECT_EQ(overTcp.height, 240);
    EXPECT_EQ(tcpPlayer.Status().connections, 1u);
    tcpPlayer.Stop();
    udpPlayer.Stop();
    const uint64_t afterStop = overTcp.pictures;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(overTcp.pictures, afterStop);

    CountingSink refused(0x7003);
    RtspPlayer wrong;
    ASSERT_TRUE(wrong.Start(Source(digest, "not-the-password", RtspTransport::Tcp), refused.window));
    EXPECT_EQ(wrong.WaitForPicture(15s), RtspState::Failed);
    const RtspStatus status = wrong.Status();
    EXPECT_EQ(status.lastFailure, RtspFailure::Unauthorized);
    EXPECT_EQ(status.pictures, 0u);
    EXPECT_TRUE(refused.showsNoPicture);
}

TEST(RtspPlayerTest, PlaysH265)
{
    ChildServer server = StartServer("h265", "digest");
    if (server.Port() == 0 && server.ExitStatus() == 77) {
        GTEST_SKIP() << "x265enc is not installed";
    }
    ASSERT_NE(server.Port(), 0);
    CountingSink sink(0x7004);
    RtspPlayer player;
    ASSERT_TRUE(player.Start(Source(server, kPassword, RtspTransport::Tcp), sink.window));
    EXPECT_EQ(player.WaitForPicture(20s), RtspState::Playing);
    EXPECT_TRUE(WaitFor([&] { return sink.pictures >= 25; }, 10s)) << sink.pictures << " pictures";
    EXPECT_EQ(sink.width, 320);
}

TEST(RtspPlayerTest, AStalledStreamShowsNoPictureAndComesBack)
{
    ChildServer server = StartServer("h264", "digest");
    ASSERT_NE(server.Port(), 0);
    CountingSink sink(0x7005);
    RtspTimings timings;
    timings.stallAfter = 1s;
    timings.connectWithin = 2s;
    timings.firstRetry = 200ms;
    timings.longestRetry = 1s;
    RtspPlayer player(timings);
    ASSERT_TRUE(player.Start(Source(server, kPassword, RtspTransport::Tcp), sink.window));
    ASSERT_EQ(player.WaitForPicture(15s), RtspState::Playing);

    server.Pause();
    EXPECT_TRUE(WaitFor([&] { return sink.showsNoPicture.load(); }, 5s));
    EXPECT_EQ(player.Status().state, RtspState::NoPicture);
    EXPECT_EQ(sink.noPicture, 1u) << "announced once per outage";
    std::this_thread::sleep_for(2s);
    server.Resume();
    const uint64_t before = sink.pictures;
    EXPECT_TRUE(WaitFor([&] { return sink.pictures > before + 25 && !sink.showsNoPicture; }, 15s));
    EXPECT_EQ(player.Status().state, RtspState::Playing);
}
