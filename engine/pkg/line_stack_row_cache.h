// The rows a line stack reference may name, kept in memory by the coder and
// the expander (not for other callers).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

// Rows a reference may name, kept in memory: rows 0..keep-1 and the last
// keep + 1 rows in a ring, no more than a stack of rowsMax rows fills. The
// buffers are left uninitialised: a row is stored before any reference to
// it is read.
struct RowCache {
    size_t rowBytes = 0;
    int64_t keep = 0;
    int64_t ringRows = 0;                // 0 when the head holds every row
    std::unique_ptr<unsigned char[]> head, ring;
    size_t labelBytes = 0;               // labels kept per row (search mode)
    std::unique_ptr<unsigned char[]> headLab, ringLab;
    void init(size_t rb, int64_t k, int64_t rowsMax, size_t labels = 0)
    {
        rowBytes = rb;
        keep = k < 1 ? 1 : k;
        if (rowsMax < 1) rowsMax = 1;
        const int64_t headRows = keep < rowsMax ? keep : rowsMax;
        // Where the stack is no longer than keep + 1 rows, row j sits at
        // slot j of the ring, so the ring needs no more than rowsMax slots.
        ringRows = rowsMax <= keep ? 0 : keep + 1 < rowsMax ? keep + 1 : rowsMax;
        labelBytes = labels;
        head.reset(new unsigned char[rowBytes * (size_t)headRows]);
        ring.reset(new unsigned char[rowBytes * (size_t)ringRows]);
        headLab.reset(new unsigned char[labelBytes * (size_t)headRows]);
        ringLab.reset(new unsigned char[labelBytes * (size_t)ringRows]);
    }
    size_t ringSlot(int64_t j) const { return (size_t)(j % (keep + 1)); }
    void store(int64_t j, const unsigned char* row, const unsigned char* labels = nullptr)
    {
        if (j < keep) memcpy(head.get() + (size_t)j * rowBytes, row, rowBytes);
        if (ringRows > 0) memcpy(ring.get() + ringSlot(j) * rowBytes, row, rowBytes);
        if (labels == nullptr) return;
        if (j < keep) memcpy(headLab.get() + (size_t)j * labelBytes, labels, labelBytes);
        if (ringRows > 0) memcpy(ringLab.get() + ringSlot(j) * labelBytes, labels, labelBytes);
    }
    // Labels of a row that row() finds.
    const unsigned char* labels(int64_t j) const
    {
        if (j < keep) return headLab.get() + (size_t)j * labelBytes;
        return ringLab.get() + ringSlot(j) * labelBytes;
    }
    // The row in memory, or null when it has left both windows.
    const unsigned char* row(int64_t j, int64_t newest) const
    {
        if (j < keep) return head.get() + (size_t)j * rowBytes;
        if (j <= newest && newest - j <= keep) return ring.get() + ringSlot(j) * rowBytes;
        return nullptr;
    }
};
