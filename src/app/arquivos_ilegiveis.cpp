/*
 * Asks the owner of each settings file whether that file is unreadable, collects the positive
 * answers in call order, and turns the list into the warning text that the main window shows; an
 * empty list gives an empty text.
 */
#include "app/arquivos_ilegiveis.h"

#include <QDir>
#include <QFileInfo>

#include "base/caminhos.h"
#include "cloud/cloud_config.h"
#include "press/hardware_n1500.h"
#include "run/automacao_ensaio.h"
#include "service/suporte.h"
#include "settings/admin_seguranca.h"
#include "settings/calibracao_n1500.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"

namespace korva {

std::vector<ArquivoIlegivel> arquivos_configuracao_ilegiveis() {
  std::vector<ArquivoIlegivel> r;
  // An empty optional adds nothing, so the list holds just the files reported as unreadable.
  const auto juntar = [&r](std::optional<ArquivoIlegivel> a) {
    if (a) r.push_back(std::move(*a));
  };
  juntar(perfil_empresa::ler_perfil().ilegivel);
  juntar(ler_perfil_equipamento().ilegivel);
  // Read, not loaded: loading a missing configuration would create it.
  juntar(arquivo_json_ilegivel(configuracao_equipamento::caminho_configuracao()));
  juntar(arquivo_json_ilegivel(caminho_automacao_ensaio()));
  juntar(arquivo_json_ilegivel(caminho_config_n1500()));
  juntar(calibracao_n1500::registros_ilegiveis());
  juntar(admin_seguranca::arquivo_ilegivel());
  juntar(cloud::arquivo_ilegivel());
  juntar(arquivo_json_ilegivel(caminhos::PASTA_DADOS() + QLatin1Char('/') +
                               QLatin1String(suporte::ARQUIVO_CONFIG)));
  return r;
}

QString mensagem_arquivos_ilegiveis(const std::vector<ArquivoIlegivel>& arquivos) {
  if (arquivos.empty()) return {};
  // The early return above makes front() valid. The folder comes from the first entry alone and
  // the lines below give just names, so the text relies on the files sharing one folder.
  const QString pasta =
      QDir::toNativeSeparators(QFileInfo(arquivos.front().caminho).absolutePath());
  // With three files, %1 becomes 3 and %2 the folder; the path goes in last, so a percent sequence
  // inside it is not substituted.
  QString texto =
      arquivos.size() == 1
          ? QStringLiteral("Um arquivo de configuração da pasta %1 existe, mas não pôde ser lido:")
                .arg(pasta)
          : QStringLiteral(
                "%1 arquivos de configuração da pasta %2 existem, mas não puderam ser "
                "lidos:")
                .arg(arquivos.size())
                .arg(pasta);
  texto += QStringLiteral("\n");
  // The two-argument arg fills both markers in one pass, so a "%2" within a file name stays
  // literal.
  for (const ArquivoIlegivel& a : arquivos)
    texto += QStringLiteral("\n• %1: %2").arg(a.nome(), a.causa);
  texto += QStringLiteral(
      "\n\nO KDX Korva está usando os valores padrão no lugar deles e não os sobrescreve por "
      "conta própria. Corrija cada arquivo ou restaure-o a partir de uma cópia de segurança.");
  return texto;
}

}  // namespace korva
