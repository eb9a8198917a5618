#pragma once

#include "transfer/import_result.h"

#include <QByteArray>
#include <QList>

// Tasks as iCalendar (RFC 5545) to-dos, through libical. One VTODO a task:
//   SUMMARY, DESCRIPTION            title, description
//   DUE;VALUE=DATE                  a one-off task's due date
//   DTSTART;VALUE=DATE + RRULE      a repeating task: FREQ=DAILY; FREQ=WEEKLY;BYDAY=MO,TH;
//                                   FREQ=MONTHLY;BYMONTHDAY=n (n of 29 … 31, which falls on
//                                   the last day of a shorter month, as
//                                   BYMONTHDAY=28,…,n;BYSETPOS=-1)
//   VALARM ACTION:DISPLAY           the reminder: an absolute TRIGGER for a one-off, a TRIGGER
//                                   relative to DTSTART (the time of day) for a repeating one
//   STATUS:COMPLETED + COMPLETED    a finished one-off (else STATUS:NEEDS-ACTION)
//   LAST-MODIFIED                   updatedAt
//   X-PLODWISE-TARGET, -CHECKED, -ID, -CREATED-DATE, -POSTPONED-FROM, -COMPLETED-DATE,
//   -LAST-CHECKED, -SORT-ORDER, -REMINDER-TIME
//                                   the fields without an iCalendar home
// Reading takes VTODOs as calendar programs write them: DUE and DTSTART as dates, with a
// TZID or in UTC; alarms relative to the start or the due time, or absolute. A repeat rule
// Plodwise cannot hold exactly (an interval, an end, positions, yearly, …) skips its to-do;
// fields without a place here (PRIORITY, CATEGORIES, …) are listed as dropped. Items are the
// file's VTODOs numbered from 1, with the line of their BEGIN:VTODO.
namespace plodwise::transfer {

// `clock` stamps DTSTAMP and anchors a repeating task without a creation date.
QByteArray writeIcs(const QList<Task>& tasks, const Clock& clock);
ImportResult readIcs(const QByteArray& bytes, const Clock& clock);

} // namespace plodwise::transfer
