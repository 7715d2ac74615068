#pragma once
// The read side of every service query. A cursor is handed out as a plain pointer that keeps the
// cursor alive until `release`; all operations run on the user-interface thread.

#include <cstddef>
#include <cstdint>

class CursorCallback;

class Cursor {
public:
    // Gives up the caller's reference; the cursor may be destroyed within the call, so the
    // pointer must not be used afterwards.
    virtual void release() = 0;
    virtual std::int32_t getColumnCount() = 0;
    // A static NUL-terminated name; the empty text outside the columns.
    virtual const char* getColumnName(std::int32_t column) = 0;
    virtual std::int32_t getCount() = 0;

    // Cell reads of the current row (the position). Reads outside the rows throw
    // std::out_of_range, except where a cursor says otherwise; a column outside the list reads
    // as null.
    virtual std::int32_t getType(std::int32_t column) = 0;
    virtual bool getBool(std::int32_t column) = 0;
    virtual std::int16_t getShort(std::int32_t column) = 0;
    virtual std::int32_t getInt(std::int32_t column) = 0;
    virtual std::int64_t getLong(std::int32_t column) = 0;
    virtual float getFloat(std::int32_t column) = 0;
    virtual double getDouble(std::int32_t column) = 0;
    // The text form (blobs: their raw bytes) in the cursor's own NUL-terminated buffer, valid
    // until the next getString on this cursor or its destruction.
    virtual void getString(std::int32_t column, const char** text, std::size_t* length) = 0;
    virtual bool isNull(std::int32_t column) = 0;

    virtual std::int32_t getPosition() = 0;
    // Stores the position in every case; true only when it names a row.
    virtual bool moveToPosition(std::int32_t position) = 0;
    // Not owned; null detaches the previous callback.
    virtual void setCallback(CursorCallback* callback) = 0;

    virtual ~Cursor() = default;
};

// Told of row replacements; implemented by the user interface's list models.
class CursorCallback {
public:
    virtual ~CursorCallback() = default;
    // Bracket a replacement that keeps the number of rows.
    virtual void dataAboutToChange(std::int32_t first, std::int32_t last) = 0;
    virtual void dataChanged(std::int32_t first, std::int32_t last) = 0;
    // Bracket a replacement that changes it.
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
};
