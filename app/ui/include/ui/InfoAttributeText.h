#pragma once
// How the information page shows one attribute of a device item: its title from the dictionary
// and its value with its unit. Attributes of the programming interfaces (GL_*, CL_*, the Vulkan
// limits) keep their own names and values.
//
// Threads: user-interface thread only (the dictionary).

#include <QString>
#include <QVariant>

namespace QtUI {

// The dictionary's title of an attribute: the record field's key as the device properties name it
// ("widthPixels" is "res/x"), translated; a name the dictionary lacks stays as it is.
QString attributeTitle(const QString& name);

// The value as a person reads it: byte counts in binary units, clocks in MHz, the diagonal in
// inches, densities in dpi, charge in percent, flags as Yes or No, and the dictionary's "Unknown"
// for a number the collector could not determine (-1) or a device text it could not read. Vendor
// ids read as the maker's name with the id in hexadecimal ("Mesa (0x10005)"); a device's driver
// version, packed into 32 bits, as major.minor.patch by the packing of `vendorId`'s maker (0: not
// a device's attribute). Only the text changes: the stored values stay as they are.
QString attributeValueText(const QString& name, const QVariant& value, quint32 vendorId = 0);

// An item's headline or subtitle: the dictionary's text of the key, and "Unknown" for the
// collector's mark of a text it could not read ("N/A"). Trailing "Unknown" parts of a longer text
// are left out, an "OS Build" prefix is translated, and in a text of "Label: value" parts joined
// by ", " each label goes through the dictionary.
QString itemText(const QString& text);

} // namespace QtUI
