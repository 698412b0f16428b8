// A company of the warehouse application with every file of its current
// year, ready for the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/tables_content.h"

namespace vc::admin {

struct CompanyOptions {
    std::string name;               // code page 737, at most 31 characters
    std::int32_t capacity = 10000;  // items
    TablesContent tables = DefaultTablesContent();
};

// Item records a company needs for its items: one main record and, with
// more than one warehouse, one per warehouse.
std::int32_t ItemRecordsFor(std::int32_t items, int warehouses);

// `company DIR N ...`: the company's directory, parameter files, company
// data, tables file and every application file of year 1.
void CreateCompany(const std::string& dir, int company, const CompanyOptions& options);

// Whether the company's parameter file is there (it selects the company).
bool CompanyExists(int company);
// The companies of the installation: the directories of three digits in
// the data directory that hold a company's parameter file, ascending.
std::vector<int> InstallationCompanies();
// Selects the company and loads its definitions; AdminError when it does
// not exist or when a path of its files is too long to be held or leads
// outside the installation (appfiles::CompanyPathsFault).
void RequireCompany(int company);
// AdminError when company n could not be made here: a path of its files,
// as creation builds them beside the company's place, would be longer than
// a catalogue path holds (the message gives the longest installation
// directory that fits).
void RequireCreationPaths(int company);

}  // namespace vc::admin
