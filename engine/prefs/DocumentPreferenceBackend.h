#pragma once
// A preference backend that keeps every entry in one text document, for platforms
// whose storage is a set of named text slots (the browser's localStorage). The
// document is rewritten whole for each batch, so a batch is durable the moment
// the slot write returns, and a kill loses at most the batch being written.
//
// Document: {"format": 1, "entries": {"key": ["i", 3], "other": ["f", 0.5], "name": ["s", "text"]}}
// (floats that are not finite as ["f", "inf"], ["f", "-inf"], ["f", "nan"]).
//
// A damaged document (not JSON, wrong shape, unknown or newer format, a value out
// of range) is reported, copied to "<name>.damaged-<n>" and never reused; the run
// starts from empty. A full storage quota is reported once; the run keeps its
// values in memory and tries again at the next flush.
#include "engine/prefs/PreferenceBackend.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

/// Named text slots.
class IDocumentStorage {
public:
    enum class WriteResult { Ok, QuotaExceeded, Failed };
    virtual ~IDocumentStorage() = default;
    /// The slot's text, nothing when the slot is empty (or unreadable).
    virtual std::optional<std::string> Read(const std::string& name) = 0;
    virtual WriteResult Write(const std::string& name, const std::string& text) = 0;
    virtual void Remove(const std::string& name) = 0;
};

/// Slots in memory with an optional size limit over all of them (tests, and the
/// stand-in where the browser has no storage).
class MemoryDocumentStorage final : public IDocumentStorage {
public:
    explicit MemoryDocumentStorage(std::size_t quotaBytes = 0) : _quota(quotaBytes) {}
    std::optional<std::string> Read(const std::string& name) override;
    WriteResult Write(const std::string& name, const std::string& text) override;
    void Remove(const std::string& name) override { _slots.erase(name); }
    void SetQuota(std::size_t bytes) { _quota = bytes; }
    const std::map<std::string, std::string>& Slots() const { return _slots; }

private:
    std::size_t _quota; // 0: no limit
    std::map<std::string, std::string> _slots;
};

class DocumentPreferenceBackend final : public IPreferenceBackend {
public:
    static constexpr int FormatVersion = 1;

    DocumentPreferenceBackend(std::shared_ptr<IDocumentStorage> storage, std::string slotName);

    PreferenceLoadResult Load() override;
    /// Applies the batch and rewrites the document (one write per batch).
    void Persist(PreferenceBatch batch) override;
    /// Writes what a failed write left behind; false while the storage refuses it.
    bool Flush() override;

    /// The document text for a set of entries.
    static std::string Encode(const PreferenceMap& entries);
    /// The entries of a document, or nothing with the reason.
    static std::optional<PreferenceMap> Decode(const std::string& text, std::string& reason);

    const std::string& SlotName() const { return _slot; }
    /// A write failed and the latest values live only in memory.
    bool Unsaved() const { return _dirty; }

private:
    bool WriteNow();

    std::shared_ptr<IDocumentStorage> _storage;
    std::string _slot;
    PreferenceMap _entries;
    bool _dirty = false;
    bool _quotaReported = false;
    bool _failureReported = false;
};

} // namespace engine
