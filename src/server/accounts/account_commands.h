#pragma once

#include <iosfwd>
#include <string>

namespace wabah::server {

// The `wabah-server accounts …` commands on an accounts file. Each returns the process's exit
// status and writes what it did to `out`, what went wrong to `err`. No command ever prints a
// password or a hash.

// Adds an account (or, with `replace`, sets the password and details of an existing one). The
// password is the first line of `in`, never an argument; on a terminal it is asked for without
// echo.
int AddAccount(const std::string& path, const std::string& userId, const std::string& employeeId,
               const std::string& fullName, bool replace, std::istream& in, std::ostream& out, std::ostream& err);
int ListAccounts(const std::string& path, std::ostream& out, std::ostream& err);
int RemoveAccount(const std::string& path, const std::string& userId, std::ostream& out, std::ostream& err);

}  // namespace wabah::server
