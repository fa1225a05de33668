/*
 * Holds the one process-wide generator and reseeds it from the milliseconds gone in the current
 * UTC day.
 */
#include "platform/rtl/Random.h"

#include <chrono>

namespace rtl {

RandomGenerator& GlobalRandom() {
    static RandomGenerator generator;
    return generator;
}

void Randomize() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    // The seed therefore stays below 86,400,000.
    const auto timeOfDay = sinceEpoch % duration_cast<milliseconds>(days(1));
    GlobalRandom().Seed(static_cast<std::uint64_t>(timeOfDay.count()));
}

}  // namespace rtl
