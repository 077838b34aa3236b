// The tables start-up loads: company keys, commands, users, and the users'
// folder trees.
#pragma once

#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"
