// The folder the workbench was started on: the only place its requests read or write.
// A request names a file by a path relative to it; an absolute path, a '..' step, and a
// path whose symbolic links lead out of the folder are refused, whatever the file is.
#ifndef TESSAN_SERVER_ACCESS_ROOT_FOLDER_H
#define TESSAN_SERVER_ACCESS_ROOT_FOLDER_H

#include <string>
#include <vector>

namespace tessan::server {

class RootFolder {
public:
    // `folder` resolved once, its links followed; false with the message when it is no
    // folder.
    bool open(const std::string& folder, std::string* error);
    const std::string& path() const { return root_; }

    // The file `relative` names, resolved with its links (the last steps may not exist
    // yet: a file about to be written); false with "PATH: ..." when it is not inside.
    bool resolve(const std::string& relative, std::string* resolved, std::string* error) const;

    struct Entry {
        std::string name;
        bool folder = false;
        long long bytes = 0;
    };
    // The entries of a folder inside, folders first, then by name; hidden ones left out.
    bool list(const std::string& relative, std::vector<Entry>* entries, std::string* error) const;

private:
    std::string root_;
};

}  // namespace tessan::server

#endif
