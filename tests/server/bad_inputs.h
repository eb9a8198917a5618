#pragma once

#include <QByteArray>
#include <QList>

namespace testing {

struct BadInput {
    const char* name;
    const char* method;
    const char* path;
    QByteArray body;
    int status;
};

const QList<BadInput>& badInputs();

// The sign-in page's request body.
QByteArray pageLoginBody();

} // namespace testing
