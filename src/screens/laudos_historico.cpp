/*
 * Runs the two report flows of the history: one for the whole group a base test belongs to, one
 * for exactly the marked tests. Both check the ids against the stored records, put doubtful cases
 * to the operator, call the generator passed in and then hand the path to a shared step that opens
 * the file or says where it is. A refusal, a declined question or a failure ends as an empty
 * result, with exceptions derived from std::exception turned into an error dialog. No state is
 * kept between calls, so archive status and groups are looked up afresh each time.
 */
#include "screens/laudos_historico.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <exception>
#include <set>
#include <vector>

#include "base/registro_ensaio.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_formato.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

const QString TITULO_GRUPO = QStringLiteral("Laudo do grupo");

QString _paragrafos(const QStringList& partes) { return partes.join(QStringLiteral("\n\n")); }

// It has no base class, so the std::exception handler would not match it; the group flow catches
// it separately and ends without a second dialog.
struct Interrompido {};  // the flow stopped after telling the operator why

// The marked tests that can take part in a new group: they exist and are not archived; ascending.
std::vector<RegistroEnsaio> _marcados_disponiveis(QWidget* pai, const std::set<long long>& ids) {
  // Fetched once before the loop, so each mark costs only a set lookup for its archive status.
  const std::set<long long> arquivados = gerenciamento_historico::listar_ids_arquivados();
  std::vector<RegistroEnsaio> mantidos;
  for (const long long id : ids) {
    if (arquivados.count(id)) continue;
    // Marks without a record are dropped silently, as archived ones are. Walking a std::set keeps
    // the result in ascending id order.
    if (auto ensaio = banco::buscar_ensaio(id)) mantidos.push_back(std::move(*ensaio));
  }
  // This must come before the front() call below, which needs at least one element. Callers can
  // therefore rely on a non-empty result.
  if (mantidos.empty()) {
    avisar(pai, TITULO_GRUPO,
           QStringLiteral("Os ensaios marcados não estão disponíveis para laudo de grupo. Itens "
                          "arquivados precisam ser restaurados antes de participar de um novo "
                          "grupo."));
    throw Interrompido{};
  }
  // Comparing each test with the first is enough, since equal keys all match that one.
  const QStringList chave = laudo::chave_grupo(mantidos.front());
  for (const RegistroEnsaio& e : mantidos)
    if (laudo::chave_grupo(e) != chave) {
      avisar(pai, TITULO_GRUPO,
             _paragrafos({QStringLiteral("Os ensaios marcados pertencem a grupos diferentes."),
                          QStringLiteral("O RELATÓRIO DO GRUPO exige o mesmo cliente, obra, lote "
                                         "/ traço, tipo de amostra, data e modo do ensaio."),
                          QStringLiteral("Para emitir exatamente os itens marcados, use o botão "
                                         "LAUDO DOS MARCADOS.")}),
             TipoDialogo::Informacao);
      throw Interrompido{};
    }
  return mantidos;
}

}  // namespace

void mostrar_laudo_gravado(QWidget* pai, const QString& caminho, const AbridorPdf& abrir) {
  // An empty `abrir` ends here too, without any message.
  if (!abrir || abrir(caminho)) return;
  // Folder and name on lines of their own: a path has no room to wrap inside it.
  const QFileInfo arquivo(caminho);
  // Both values go into one arg() call, so a percent sign followed by a digit in the folder name
  // is not taken for a placeholder.
  avisar(pai, QStringLiteral("Laudo gravado"),
         QStringLiteral("O laudo foi gravado, mas não foi possível abri-lo: nenhum programa para "
                        "arquivos PDF respondeu neste computador.\n\nPasta: %1\nArquivo: %2\n\n"
                        "Abra-o com um leitor de PDF ou copie-o para outro computador.")
             .arg(QDir::toNativeSeparators(arquivo.absolutePath()), arquivo.fileName()),
         TipoDialogo::Aviso);
}

std::optional<QString> gerar_laudo_conjunto_historico(
    QWidget* pai, const std::set<long long>& marcados,
    const std::function<std::optional<long long>()>& obter_selecionado, const GeradorLaudo& gerar,
    const AbridorPdf& abrir) {
  try {
    // Declared outside the branch because it is compared with the automatic group further down.
    std::set<long long> ids_marcados_mantidos;
    std::optional<long long> id_base;
    if (!marcados.empty()) {
      for (const RegistroEnsaio& e : _marcados_disponiveis(pai, marcados))
        ids_marcados_mantidos.insert(e.id);
      // Safe to dereference because the helper throws when nothing remains. With marks 7, 9 and 12
      // and 7 archived, the set is {9, 12} and the base is 9.
      id_base = *ids_marcados_mantidos.begin();
    } else {
      // An empty callback counts as no selection.
      id_base = obter_selecionado ? obter_selecionado() : std::nullopt;
      if (!id_base) return std::nullopt;
    }

    const std::optional<RegistroEnsaio> base = banco::buscar_ensaio(*id_base);
    if (!base) {
      avisar(pai, QStringLiteral("Histórico"), QStringLiteral("Ensaio não encontrado."));
      return std::nullopt;
    }
    // Marked tests were already filtered for this, so the check mainly serves the selected row.
    if (gerenciamento_historico::esta_arquivado(base->id)) {
      avisar(pai, TITULO_GRUPO,
             QStringLiteral("Este ensaio está arquivado. Restaure-o antes de utilizá-lo como base "
                            "para um novo laudo de grupo."),
             TipoDialogo::Informacao);
      return std::nullopt;
    }

    // Collected as a set so that the size counts distinct tests and the comparison with the marks
    // ignores order.
    std::set<long long> ids_grupo;
    for (const RegistroEnsaio& e : laudo::buscar_grupo_ativo(*base)) ids_grupo.insert(e.id);
    if (ids_grupo.size() < 2) {
      avisar(pai, TITULO_GRUPO,
             QStringLiteral("Este ensaio não possui outro registro compatível para formar um "
                            "laudo do grupo."),
             TipoDialogo::Informacao);
      return std::nullopt;
    }

    // The sets are compared, not their sizes: {4, 5} and {4, 8} have two ids each but still raise
    // the question. Marks that were filtered out don't count, so 4, 5 and an archived 6 match a
    // group {4, 5} without asking.
    if (!marcados.empty() && ids_grupo != ids_marcados_mantidos) {
      const QString texto = _paragrafos(
          {QStringLiteral("Você marcou %1 ensaio(s), mas o grupo automático possui %2 ensaio(s) "
                          "compatíveis.")
               .arg(ids_marcados_mantidos.size())
               .arg(ids_grupo.size()),
           QStringLiteral("O RELATÓRIO DO GRUPO inclui todos os ensaios compatíveis."),
           QStringLiteral("Se quiser somente os itens marcados, cancele e use LAUDO DOS "
                          "MARCADOS."),
           QStringLiteral("Deseja gerar o laudo completo do grupo?")});
      if (!perguntar(pai, TITULO_GRUPO, texto)) return std::nullopt;
    }

    // Only the base id is passed on; `ids_grupo` serves just the checks above. An empty `gerar`
    // throws std::bad_function_call, which ends in the error dialog below.
    const QString caminho = gerar(base->id);
    mostrar_laudo_gravado(pai, caminho, abrir);
    // The path is returned even when no viewer opened the file, because the report has been
    // written by then.
    return caminho;
  } catch (const Interrompido&) {
    return std::nullopt;
  } catch (const std::exception& e) {
    avisar(pai, QStringLiteral("Erro ao gerar laudo do grupo"), QString::fromUtf8(e.what()),
           TipoDialogo::Erro);
    return std::nullopt;
  }
}

// Unlike the group flow, this one neither filters archived tests nor compares group keys; it
// passes the marks on as they are.
std::optional<QString> gerar_laudo_personalizado_historico(QWidget* pai,
                                                           const std::set<long long>& marcados,
                                                           const GeradorLaudoMarcados& gerar,
                                                           const AbridorPdf& abrir) {
  const QString titulo = QStringLiteral("Laudo personalizado");
  if (marcados.empty()) {
    avisar(pai, titulo, QStringLiteral("Marque os ensaios que deseja incluir no laudo."));
    return std::nullopt;
  }
  try {
    // The question is reached only with exactly one mark, thanks to the short-circuit; declining
    // ends the flow before any record is read.
    if (marcados.size() == 1 &&
        !perguntar(
            pai, titulo,
            _paragrafos({QStringLiteral("Apenas 1 ensaio foi marcado."),
                         QStringLiteral("Para um único ensaio, o laudo individual é "
                                        "normalmente mais adequado."),
                         QStringLiteral("Deseja gerar o laudo personalizado mesmo assim?")})))
      return std::nullopt;
    // Holds distinct type texts, so three tests of two types give a size of 2 and trigger the
    // question below.
    std::set<QString> tipos;
    QStringList ids;
    for (const long long id : marcados) {
      // The ids reach the generator in ascending order, whatever order they were marked in.
      ids << QString::number(id);
      if (const auto e = banco::buscar_ensaio(id)) tipos.insert(laudo::texto(e->tipo_amostra));
    }
    if (tipos.size() > 1 &&
        !perguntar(pai, QStringLiteral("Tipos diferentes"),
                   _paragrafos({QStringLiteral("Você marcou ensaios de tipos diferentes."),
                                QStringLiteral("O PDF será gerado normalmente, mas o sistema NÃO "
                                               "calculará uma média global entre peças "
                                               "diferentes. Os resumos serão separados por tipo "
                                               "de amostra."),
                                QStringLiteral("Deseja continuar?")})))
      return std::nullopt;
    const QString caminho = gerar(ids);
    mostrar_laudo_gravado(pai, caminho, abrir);
    return caminho;
  } catch (const std::exception& e) {
    avisar(pai, QStringLiteral("Erro ao gerar laudo personalizado"), QString::fromUtf8(e.what()),
           TipoDialogo::Erro);
    return std::nullopt;
  }
}

}  // namespace korva
