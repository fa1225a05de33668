/*
 * Holds the process-wide current file system, the system's own by default; ScopedFileSystem swaps
 * another in and puts back the one before it when destroyed.
 */
#include "platform/rtl/FileSystem.h"

namespace rtl {
namespace {

FileSystem* activeFileSystem = &SystemFileSystem();

}  // namespace

FileSystem& ActiveFileSystem() { return *activeFileSystem; }

ScopedFileSystem::ScopedFileSystem(FileSystem& replacement) : previous_(activeFileSystem) {
    activeFileSystem = &replacement;
}

ScopedFileSystem::~ScopedFileSystem() { activeFileSystem = previous_; }

}  // namespace rtl
