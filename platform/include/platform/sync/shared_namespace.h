// What this process may do in the "Global\" namespace: make its objects, or only open those its owner made.
#pragma once

#include <string>

namespace pw::platform::sync {

enum class SharedNamespaceRole {
  Maker,    // root, or an account in an objects area of its own: creates make objects
  Opener,   // another account in root's shared folder: creates only open what root made
  Missing,  // the shared folder is not there and only root may make it
  Refused,  // the shared folder is a link, another account's, or writable by others
};

SharedNamespaceRole SharedNamespaceRoleOfThisProcess();

// What is wrong with a refused shared folder, in words ("it is a symbolic
// link", ...); empty when it is not refused.
std::string SharedNamespaceProblem();

}  // namespace pw::platform::sync
