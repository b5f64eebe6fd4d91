#include "platform/windows/owner_only_acl.hpp"

#include <aclapi.h>

namespace velmora {

OwnerOnlyAcl::OwnerOnlyAcl() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool have_user = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!have_user) {
        SetLastError(error);
        return;
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid));
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION)) return;
    if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid)) return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION)) return;
    if (!SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) return;
    // Protected: the folder's inheritable entries (Administrators, SYSTEM, other users on a shared
    // folder) are not added to the file's.
    if (!SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) return;
    attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
    ready_ = true;
}

bool OwnerOnlyAcl::apply(HANDLE file) {
    const DWORD result = SetSecurityInfo(file, SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, reinterpret_cast<PACL>(acl_.data()), nullptr);
    if (result == ERROR_SUCCESS) return true;
    SetLastError(result);
    return false;
}

}  // namespace velmora
