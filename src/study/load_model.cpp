#include "study/load_model.h"

#include "runtime/single.h"
#include "textout/loadfile.h"

namespace adequacy::study {

void run_load_model(const LoadShape& shape, textout::RecordSink& records, HourlyLoads& LOAD) {
  CheckedInt K = 0;  // the hour of the run, 1 to 262080
  // The program's own sink is called directly, its record path compiled into
  // this loop; any other (a test's) through the sink. One routine either way,
  // so a failure's traceback shows this one at the line of its write.
  textout::LoadFile* const file = dynamic_cast<textout::LoadFile*>(&records);
  const runtime::SingleRounding to_single;
  for (CheckedInt year = 1; year <= years; ++year) {
    const bool first_year = year == 1;  // keeps the MW value
    for (CheckedInt w = 1; w <= weeks; ++w) {
      const CheckedInt season = shape.SEASON(w);
      for (CheckedInt d = 1; d <= days_per_week; ++d) {
        // Days 6 and 7 are the weekend: the profile after the weekday one.
        const CheckedInt p = d <= 5 ? season : season + 1;
        // The daily peak is rounded to single once a day: part of the model.
        const float PD = to_single(static_cast<double>(shape.WEEKPK(w)) * static_cast<double>(shape.DAYPK(d)));
        for (CheckedInt h = 1; h <= hours_per_day; ++h) {
          ++K;
          // Exact: the product of two singles fits a double. Never rounded
          // before use: the MW value comes from the unrounded product.
          const double X = static_cast<double>(PD) * static_cast<double>(shape.HOURPK(h, p));
          const float per_unit = to_single(X);
          if (first_year) {
            const float megawatts = to_single(X * static_cast<double>(shape.PEAK));
            LOAD(K) = megawatts;
            records.write_two_value(per_unit, megawatts);
          } else if (file != nullptr) {
            file->write_one_value(per_unit);
          } else {
            records.write_one_value(per_unit);
          }
        }
      }
    }
  }
}

}  // namespace adequacy::study
