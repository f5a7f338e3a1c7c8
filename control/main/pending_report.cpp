// Interim joins-report seam, until the batch report lands (its file
// replaces this one): a clear failure, never a report.

#include "control/main/seams.h"

namespace tv {

Status run_links_report(const std::vector<std::string>&, const std::string&) {
  return Failure{"le rapport des liaisons n'est pas encore disponible dans cette version"};
}

}  // namespace tv
