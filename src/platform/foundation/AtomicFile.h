#pragma once
// Replacing a file's content so that a reader, a crash or a second writer only ever sees the old content
// or the new one, never a mix: the text goes to a temporary file of a unique name in the same folder
// (created exclusively, so a planted symlink is never followed), is flushed to disk, and is renamed
// over the file; the folder is flushed after the rename. A failure leaves the old file as it was and
// removes the temporary file. The temporary name holds the writer's process id ("store.json.tmp.<pid>.<random>"),
// so that one left by a writer killed before its rename can be told from a live writer's.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// Empty when the file now holds `text` with permissions `mode`; otherwise what failed, for a message
// ("cannot write /x/y.tmp.a1b2c3: No space left on device"). Without `flush` neither the file nor the folder is
// flushed: readers still see the old content or the new, but a crash of the machine may lose the new.
[[nodiscard]] std::string replaceFileAtomically(const std::filesystem::path& file, std::string_view text, mode_t mode,
                                                bool flush = true);

// Removes what writers killed between naming their temporary file and renaming it left beside `file`: regular
// files of the user's, named as replaceFileAtomically names its temporary files, whose writer (the process id in
// the name) is gone, and unnamed writers' files older than an hour. Never a live writer's file, a symlink or a
// folder. Returns how many were removed.
std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& file);

// 16 random hex digits: the part of a temporary name that no other writer picks or guesses.
std::string randomNamePart();

// Whether no process `pid` exists any more, so a temporary file it named after itself is left over. A process
// of another user's still exists; this process never counts as gone.
bool processIsGone(int pid);

// Creates `folder` and any missing parents with permissions 0700 (left as they are where they exist).
// Empty on success, else why not.
[[nodiscard]] std::string makePrivateFolders(const std::filesystem::path& folder);

}  // namespace foundation
