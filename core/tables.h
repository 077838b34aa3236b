// The tables start-up loads: company keys, commands, users, and the users'
// folder trees.
#pragma once

#include "core/command_table.h"
#include "core/company_table.h"
#include "core/user_folders.h"
#include "core/users_table.h"
