/*
 * Each folder is listed once and stored under its file identity; later calls with any spelling of
 * that folder return the stored vector by reference.
 */
#include "smd/folder_listings.h"

#include <string>

#include "platform/win32/win32_find_file.h"

const std::vector<SmdFolderEntry>& SmdFolderListings::Entries(const char* folder)
{
    // Static, so the returned reference stays valid.
    static const std::vector<SmdFolderEntry> none;
    Win32FileIdentity identity;
    if (!Win32GetFileIdentity(folder, &identity)) {
        return none;
    }
    const auto known = listings.find(identity);
    if (known != listings.end()) {
        return known->second;
    }
    // Inserted before listing, so a folder FindFirstFileA cannot open stays cached as an empty
    // list.
    std::vector<SmdFolderEntry>& entries = listings[identity];
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((std::string(folder) + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        entries.push_back(SmdFolderEntry{entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return entries;
}
