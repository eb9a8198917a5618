/*
 * Tracks the interface language code, switching it only to a supported, different code by loading
 * its table and persisting the choice.
 */
#include "state/locale_controller.h"

#include "i18n/i18n.h"
#include "storage/local_store.h"

namespace plodwise {

LocaleController::LocaleController()
    : m_code(I18n::code()) {}

void LocaleController::set(const QString& code) {
    if (!I18n::isSupported(code) || code == m_code)
        return;
    I18n::load(code);
    LocalStore::open().setLocale(code);
    m_code = code;
    emit changed(code);
}

} // namespace plodwise
