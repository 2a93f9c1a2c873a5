#include "study/tables.h"

namespace adequacy::study {

namespace {
constexpr std::array<float, 52> weekly_peaks{
    0.862f, 0.9f,   0.878f, 0.834f, 0.88f,  0.841f, 0.832f, 0.806f, 0.74f,  0.737f, 0.715f, 0.727f, 0.704f,
    0.75f,  0.721f, 0.8f,   0.754f, 0.837f, 0.87f,  0.88f,  0.856f, 0.811f, 0.9f,   0.887f, 0.896f, 0.861f,
    0.755f, 0.816f, 0.801f, 0.88f,  0.722f, 0.776f, 0.8f,   0.729f, 0.726f, 0.705f, 0.78f,  0.695f, 0.724f,
    0.724f, 0.743f, 0.744f, 0.8f,   0.881f, 0.885f, 0.909f, 0.94f,  0.89f,  0.942f, 0.97f,  1.0f,   0.952f};

constexpr std::array<CheckedInt, 52> seasons() {
  std::array<CheckedInt, 52> profile{};
  for (std::size_t week = 1; week <= 52; ++week) {
    std::int32_t p = 1;                       // weeks 1-8 and 44-52: winter
    if (week >= 9 && week <= 17) p = 5;       // spring
    if (week >= 18 && week <= 30) p = 3;      // summer
    if (week >= 31 && week <= 43) p = 5;      // autumn
    profile[week - 1] = p;
  }
  return profile;
}

// Column by column: the 24 hours of profile 1, then profile 2, and so on.
constexpr std::array<float, 144> hourly_profiles{
    // 1: winter weekday
    0.67f, 0.63f, 0.60f, 0.59f, 0.59f, 0.60f, 0.74f, 0.86f, 0.95f, 0.96f, 0.96f, 0.95f,
    0.95f, 0.95f, 0.93f, 0.94f, 0.99f, 1.00f, 1.00f, 0.96f, 0.91f, 0.83f, 0.73f, 0.63f,
    // 2: winter weekend
    0.78f, 0.72f, 0.68f, 0.66f, 0.64f, 0.65f, 0.66f, 0.70f, 0.80f, 0.88f, 0.90f, 0.91f,
    0.90f, 0.88f, 0.87f, 0.87f, 0.91f, 1.00f, 0.99f, 0.97f, 0.94f, 0.92f, 0.87f, 0.81f,
    // 3: summer weekday
    0.64f, 0.60f, 0.58f, 0.56f, 0.56f, 0.58f, 0.64f, 0.76f, 0.87f, 0.95f, 0.99f, 1.00f,
    0.99f, 1.00f, 1.00f, 0.97f, 0.96f, 0.96f, 0.93f, 0.92f, 0.92f, 0.93f, 0.87f, 0.72f,
    // 4: summer weekend
    0.74f, 0.70f, 0.66f, 0.65f, 0.64f, 0.62f, 0.62f, 0.66f, 0.81f, 0.86f, 0.91f, 0.93f,
    0.93f, 0.92f, 0.91f, 0.91f, 0.92f, 0.94f, 0.95f, 0.95f, 1.00f, 0.93f, 0.88f, 0.80f,
    // 5: spring and autumn weekday
    0.63f, 0.62f, 0.60f, 0.58f, 0.59f, 0.65f, 0.72f, 0.85f, 0.95f, 0.99f, 1.00f, 0.99f,
    0.93f, 0.92f, 0.90f, 0.88f, 0.90f, 0.92f, 0.96f, 0.98f, 0.96f, 0.90f, 0.80f, 0.70f,
    // 6: spring and autumn weekend
    0.75f, 0.73f, 0.69f, 0.66f, 0.65f, 0.65f, 0.68f, 0.74f, 0.83f, 0.89f, 0.92f, 0.94f,
    0.91f, 0.90f, 0.90f, 0.86f, 0.85f, 0.88f, 0.92f, 1.00f, 0.97f, 0.95f, 0.90f, 0.85f,
};
}  // namespace

const TestSystem test_system{
    UnitTypes{
        Table<CheckedInt, 1, 9>({5, 4, 6, 4, 3, 4, 3, 1, 2}),
        Table<CheckedInt, 1, 9>({12, 20, 50, 76, 100, 155, 197, 350, 400}),
        Table<CheckedInt, 1, 9>({2940, 450, 1980, 1960, 1200, 960, 950, 1150, 1100}),
        Table<CheckedInt, 1, 9>({60, 50, 20, 40, 50, 40, 50, 100, 150}),
    },
    LoadShape{
        2850.0f,
        Table<float, 1, weeks>(weekly_peaks),
        Table<float, 1, days_per_week>({0.93f, 1.0f, 0.98f, 0.96f, 0.94f, 0.77f, 0.75f}),
        Table<CheckedInt, 1, weeks>(seasons()),
        Table2<float, 1, hours_per_day, 1, profiles>(hourly_profiles),
    },
    1.0e-37f,
};

OutageTable initial_outage_table() {
  OutageTable table;
  table(-1) = 1.0f;
  return table;
}

}  // namespace adequacy::study
