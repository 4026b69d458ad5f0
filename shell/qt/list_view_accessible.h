#pragma once

namespace parley::shell::qt {

// Lets assistive tools see every list view as a table of its rows and columns, with its
// headings, selection and current cell, as they see Qt's own item views.
void installListViewAccessibility();

} // namespace parley::shell::qt
