// The maker's log-data folder under the common application-data folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace pw::support {

// folder := <common application data>/<company>/<sub>/, where the common
// application-data folder is the Data area of $PW5150_ROOT. sub may use '\' or '/'
// between its parts; leading, trailing and doubled separators are ignored. Returns
// false (folder untouched) when company is empty, "." or ".." or holds a separator,
// or a part of sub is "." or "..", so the result never leaves the Data area. The
// folder is not created.
bool GetLogDataFolder(std::string_view company, std::string_view sub, std::filesystem::path& folder);

}  // namespace pw::support
