#include "session/TerminationSignal.h"

#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <thread>

// The kernel hands a signal sent to the process to any of its threads, so the handler may run on
// one thread while another waits; here it runs on a thread that signals itself.
TEST(TerminationSignal, SignalHandledOnAnotherThreadEndsTheWaitHere)
{
    TerminationSignal termination;
    ASSERT_TRUE(termination.IsInstalled());
    std::thread other([] { pthread_kill(pthread_self(), SIGTERM); });
    EXPECT_FALSE(WaitUnlessTerminated(kWaitLimit)) << "waited for the signal on the other thread";
    other.join();
    EXPECT_TRUE(IsTerminationRequested());
}
