// The disk as the files planned so far will leave it. A section is planned as a
// whole before any of its files is copied, so each file's plan must see what
// the files before it will have made or removed: a staging name taken, a
// folder made, a target created.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/machine_reads.h"
#include "platform/mbcs.h"

namespace vt {

// What the disk holds now, each name and each folder asked once. The plans of
// many sections may share one where nothing changes the disk between them, as
// in a diagnosis, which plans every section of a large control file.
class CDiskNow {
public:
    // The disk of the machine reads answers for.
    explicit CDiskNow(const CCharRules& rules, const IMachineReads& reads = RealMachine())
        : m_rules(rules), m_reads(reads)
    {
    }

    using CEntry = CDiskEntry;

    // See CDiskView::ListFolder.
    void ListFolder(const std::string& folder);
    // The entry at path, whose key (CDiskView::Key) is key.
    const CEntry& Entry(const std::string& key, const std::string& path);

private:
    std::string Key(const std::string& path) const { return m_rules.FoldAsciiUpper(path); }

    CCharRules m_rules;
    const IMachineReads& m_reads;
    std::map<std::string, CEntry> m_entries;
    std::map<std::string, bool> m_listed;  // folders listed whole (by key)
};

class CDiskView {
public:
    explicit CDiskView(const CCharRules& rules)
        : m_rules(rules), m_now(std::make_shared<CDiskNow>(rules))
    {
    }
    // Sees the disk as now holds it; a copy of a view shares it.
    CDiskView(const CCharRules& rules, std::shared_ptr<CDiskNow> now)
        : m_rules(rules), m_now(std::move(now))
    {
    }

    // An entry of that name (file or folder) will be there.
    bool Exists(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    // Its attributes as they will be; INVALID_FILE_ATTRIBUTES when it will not be there.
    DWORD Attributes(const std::string& path) const;
    // Its attributes on the disk now, whatever the files planned will do: a
    // source is copied before any file of the run is put in place.
    DWORD AttributesNow(const std::string& path) const;
    // The whole size and last-write time of a file that is there now; zeros
    // when it is not.
    CFileStamp StampNow(const std::string& path) const;
    // The same of the file the files planned so far will leave there: a target
    // an earlier file of the run puts in place holds that file's bytes.
    CFileStamp Stamp(const std::string& path) const;

    // Reads a folder's entries in one listing, so that the names looked up in it
    // afterwards need no call each: a name the system would have to search the
    // folder for, because no file has it, costs a listing of the whole folder
    // every time. Names with bytes beyond ASCII are still asked one by one,
    // since the file system folds more letters than ASCII.
    void ListFolder(const std::string& folder) const;

    // A file with those size and last-write time will be there.
    void WillExist(const std::string& path, const CFileStamp& stamp = CFileStamp())
    {
        m_planned[Key(path)] = CPlanned{Entry::File, stamp};
    }
    // A target of the run: no copy of the run may take its name, since every
    // copy is made before the first target is put in place.
    void Reserve(const std::string& path) { m_reserved.insert(Key(path)); }
    // The name cannot be a copy's: something is or will be there, or it is reserved.
    bool Taken(const std::string& path) const
    {
        return m_reserved.count(Key(path)) != 0 || Exists(path);
    }
    void FolderWillExist(const std::string& path) { m_planned[Key(path)] = CPlanned{Entry::Folder, {}}; }
    void WillBeGone(const std::string& path)
    {
        m_planned[Key(path)] = CPlanned{Entry::None, {}};
        m_takenBelow.clear();  // a name freed may be one a search passed over
    }

    // Two spellings of one name.
    bool SameName(const std::string& a, const std::string& b) const { return Key(a) == Key(b); }

    // Numbered names of one file: every number below the one returned is known
    // to be taken, so a search for a free one need not look at them again.
    int FirstUntried(const std::string& pattern) const;
    void TakenBelow(const std::string& pattern, int number) { m_takenBelow[Key(pattern)] = number; }

private:
    enum class Entry { None, File, Folder };
    struct CPlanned {
        Entry entry = Entry::None;
        CFileStamp stamp;  // a file's
    };
    // Names that differ only in the case of ASCII letters are one name.
    std::string Key(const std::string& path) const;

    const CCharRules& m_rules;
    std::map<std::string, CPlanned> m_planned;
    // The attributes of what the disk holds now, asked once per name: a search
    // for a free staging name asks the same names again for each item of the
    // same file name.
    std::shared_ptr<CDiskNow> m_now;
    std::map<std::string, int> m_takenBelow;
    std::set<std::string> m_reserved;
};

} // namespace vt
