#pragma once

#include <QString>

// The help pages in the help folder: "index.html" is the contents ("Inhoud"), every other page is
// named after its help context number ("468.html").
namespace helptopics {

// The page of a help context; the contents for 0 or a context without a page of its own.
// Empty when the help is not installed at all.
QString pageFor(int context);
QString contents();

} // namespace helptopics
