// The command line's part of the report: the options of the exports, the
// plots and the mask check, read into one request. Read in the same pass
// as the machine's (src/main.cpp puts the parts together).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/options.h"
#include "report/export.h"
#include "report/plot_export.h"

namespace report {

struct ReportRequest {
  // The run the measurement file is for; None: no report at all.
  enum class Run { None, Csv, Frd, Png, Svg, Check };
  Run run = Run::None;
  std::string option;                  // the option that named the file ("--export-png")
  std::string file;                    // the measurement file of an export or a check
  int sweep = 1;                       // --sweep: the sweep of an FRD export, 1 to 7
  bool sweep_given = false;            // and of a check, when given: else every one
  std::string mic_cal;                 // calibration file; empty for none
  std::string output;                  // -o: the export's file; empty for standard output
  int smoothing = 0;                   // --smooth 1/N: N; 0 for none
  std::string limits;                  // --limits: the mask file; empty for none
  std::array<std::string, 7> labels;   // --label N=TEXT: sweep N's name in a plot
  Detector detector = Detector::Full;  // --detector full|peak
  bool detector_given = false;
  Quantity quantity = Quantity::Level;  // --plot level|phase|thd|noise
  bool quantity_given = false;

  bool plot() const { return run == Run::Png || run == Run::Svg; }
  ExportRequest export_request() const;  // Run::Csv, Run::Frd
  PlotRequest plot_request() const;      // Run::Png, Run::Svg
  CheckRequest check_request() const;    // Run::Check
};

// The options of the exports, the plots and the check, in the usage's order.
std::span<const base::Option> report_options();

// One of them with its value into `request`: empty, or why it is refused.
std::string take_option(ReportRequest& request, const base::Option& option,
                        const std::string& value);
// Empty, or why the options, all read, do not go together (or go unused
// without an export or a check).
std::string refused_options(const ReportRequest& request);

// A command line of the report's options alone (the others unknown), read
// and checked as above: empty, or why it is refused. Its words, which are
// no option, are left in `words`.
std::string parse_report_options(const std::vector<std::string>& argv, ReportRequest* request,
                                 std::vector<std::string>* words = nullptr);

// The man page synopsis's forms of the exports, the plots and the check.
void add_synopsis(base::Synopsis& synopsis);

}  // namespace report
