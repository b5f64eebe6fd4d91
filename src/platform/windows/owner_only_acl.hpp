// An ACL that lets only the user the game runs as (and nobody inherited from the folder) open a
// file: what mode 0600 is on POSIX, for the preferences file that holds the session token.
#pragma once

#include <windows.h>

#include <vector>

namespace velmora {

class OwnerOnlyAcl {
public:
    OwnerOnlyAcl();
    OwnerOnlyAcl(const OwnerOnlyAcl&) = delete;
    OwnerOnlyAcl& operator=(const OwnerOnlyAcl&) = delete;

    // False when the user's identity could not be read (GetLastError() says why).
    bool ready() const { return ready_; }
    // For CreateFileW: a file it creates gets only this ACL.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    // Replaces the ACL of an open file (opened with WRITE_DAC); false with GetLastError() set.
    bool apply(HANDLE file);

private:
    bool ready_ = false;
    std::vector<unsigned char> user_;  // TOKEN_USER with the user's SID
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace velmora
