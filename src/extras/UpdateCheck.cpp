/*
 * Builds this client's version number, fetches the server's through the splash's HTTP client and
 * compares them. CheckForUpdate fills the splash labels and sets IsUpdate only for a newer
 * version; ReadRemoteVersion also leaves the text it read in the application state, from where the
 * notice takes it.
 */
#include "extras/UpdateCheck.h"

#include "app/ApplicationState.h"
#include "shell/frmStartUp.h"
#include "config/Convert.h"
#include "config/ServerSettings.h"
#include "net/Inet.h"

#include <QLabel>

namespace UpdateCheck {

namespace {
// Single-precision numbers as text, the way the version file writes them ("2.1", not "2.0999999").
QString numberText(float v)
{
    return QString::number(double(v), 'g', 7);
}
}

float OwnVersionNumber()
{
    return float(TW_VERSION_MAJOR + TW_VERSION_MINOR / 10.0 + TW_VERSION_REVISION / 100.0);
}

std::optional<float> ReadRemoteVersion(const QByteArray &body)
{
    QString &remote = App().RemoteVersion;
    // The leading zero lets an empty body read as 0, which is not newer; "2.1" becomes "02.1" and
    // is normalised below.
    remote = QStringLiteral("0") + QString::fromLatin1(body);
    // The file's decimal point is always ".", whatever the system's number format says.
    const QString t = remote.trimmed();
    if (t.startsWith(u"0&"))  // "&H" is no version number
        return std::nullopt;
    const auto v = Convert::ToNumber(t);
    if (!v)
        return std::nullopt;
    // Both versions must be single precision: 2.1 as a double is greater than 2.1 as a float and
    // would look like an update.
    const float f = float(*v);
    remote = numberText(f);
    return f;
}

QString VersionFileUrl()
{
    return QStringLiteral("http://") + ServerSettings::WebServer() + QStringLiteral("/client/clientver.txt");
}

void CheckForUpdate(frmStartUp &splash)
{
    const float own = OwnVersionNumber();
    const QByteArray body = splash.inetVersion->OpenURL(VersionFileUrl(), kTimeoutMs, kMaxBodyBytes);
    const auto remote = ReadRemoteVersion(body);
    if (!remote || !(*remote > own))
        return;
    splash.lblUpdateText->setText(QStringLiteral("There is a new version of the client available"));
    splash.lblCurVersion->setText(QStringLiteral("Current Version ") + App().RemoteVersion);
    splash.lblYourVersion->setText(QStringLiteral("Your Version ") + numberText(own));
    splash.IsUpdate = true;
}

}
