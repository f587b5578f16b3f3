#include "cloud/identidade_instalacao.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>

#include "platform/plataforma.h"

namespace korva::cloud {

namespace {

std::string aparado(const std::string& s) {
  return QString::fromStdString(s).trimmed().toStdString();
}

// First adapter, in the system's order, that is not the loopback and has a hardware address.
std::string endereco_mac_decimal() {
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& i : interfaces) {
    if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    const QStringList partes = i.hardwareAddress().split(u':');
    if (partes.size() != 6) continue;
    quint64 valor = 0;
    bool valido = true;
    for (const QString& p : partes) {
      bool ok = false;
      const uint byte = p.toUInt(&ok, 16);
      if (!ok || byte > 255) valido = false;
      valor = (valor << 8) | byte;
    }
    if (valido && valor != 0) return std::to_string(valor);
  }
  return {};
}

}  // namespace

std::string calcular_installation_id(const ComponentesInstalacao& c) {
  const std::string maquina = aparado(c.maquina);
  std::string material;
  const auto juntar = [&](const std::string& parte) {
    const std::string p = aparado(parte);
    if (p.empty()) return;
    if (!material.empty()) material += '|';
    material += p;
  };
  juntar(maquina);
  juntar(c.nome_rede);
  juntar(c.arquitetura);
  if (maquina.empty()) juntar(c.endereco_mac);
  if (material.empty()) {
    quint32 bloco[4];
    QRandomGenerator::system()->fillRange(bloco);
    material = QByteArray(reinterpret_cast<const char*>(bloco), sizeof bloco).toHex().toStdString();
  }
  const QByteArray texto = QByteArray(PREFIXO_IDENTIDADE) + QByteArray::fromStdString(material);
  const QByteArray digesto = QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toHex();
  return "inst_" + digesto.left(32).toLower().toStdString();
}

ComponentesInstalacao componentes_desta_maquina() {
  ComponentesInstalacao c;
  c.maquina = plataforma::identificador_maquina();
  c.nome_rede = QSysInfo::machineHostName().toStdString();
  c.arquitetura = QSysInfo::currentCpuArchitecture().toStdString();
  if (aparado(c.maquina).empty()) c.endereco_mac = endereco_mac_decimal();
  return c;
}

std::string calcular_installation_id() {
  return calcular_installation_id(componentes_desta_maquina());
}

}  // namespace korva::cloud
