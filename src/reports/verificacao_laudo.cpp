/*
 * Answers whether a typed verification code or a pasted QR text belongs to a document in this
 * computer's register. `verificar` tries the input as a bare code, then as a QR text. A code is
 * searched for by recomputing registered documents one after another. A QR text must first agree
 * with its own code, and is then compared line by line with the document registered under its
 * number. Both paths recompute through `Conferencia`, which shares one issuer profile, one read
 * transaction and a cache of tests for the length of a check.
 */
#include "reports/verificacao_laudo.h"

#include <QDateTime>
#include <QRegularExpression>
#include <unordered_map>

#include "reports/laudo_conjunto.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_formato.h"
#include "reports/laudo_individual.h"
#include "reports/laudo_personalizado.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"
#include "storage/registro_relatorios.h"

namespace korva::verificacao_laudo {

namespace {

using laudo::CodigoVerificacao;
using laudo::texto;
using registro_relatorios::RegistroRelatorio;

// A longer list of samples is cut here in the answer.
constexpr int MAXIMO_AMOSTRAS_LISTADAS = 20;

// The first line with content must equal this exactly, case included, or the input is not taken as
// a QR text.
const QString QR_CABECALHO = QStringLiteral("KDX KORVA");

// The lines each kind's QR text carries, in its order.
const QStringList CAMPOS_DOCUMENTO{"RELATORIO", "TIPO",        "EMISSAO", "EMPRESA", "CNPJ",
                                   "AMOSTRAS",  "EQUIPAMENTO", "SERIE",   "CODIGO",  "HASH"};
// Ids and types replace the samples here, and a single EQUIPAMENTOS line replaces EQUIPAMENTO and
// SERIE. As with the list above, the pasted text must carry each key exactly once and no other
// key.
const QStringList CAMPOS_PERSONALIZADO{"RELATORIO", "TIPO",  "EMISSAO",      "EMPRESA", "CNPJ",
                                       "IDS",       "TIPOS", "EQUIPAMENTOS", "CODIGO",  "HASH"};

// Besides the ASCII hyphen this takes U+2010 to U+2015 and the minus sign U+2212, so a code still
// reads when an editor or viewer has swapped its hyphens for typographic ones.
bool eh_traco(QChar c) {
  return c == QLatin1Char('-') || (c.unicode() >= 0x2010 && c.unicode() <= 0x2015) ||
         c.unicode() == 0x2212;
}

// What a registered document says of itself, recomputed.
struct Documento {
  CodigoVerificacao codigo;
  // This and the two fields below are filled only by a complete recalculation. A search needs the
  // code alone and leaves them empty.
  QString payload;  // its QR text
  QStringList amostras;
  QString prensa;
};

// An absent snapshot, one that is not an object, or a missing key gives "-" for that part, so a
// test without equipment reads "- · Série -".
QString prensa_de(const std::optional<Json>& equipamento) {
  auto campo = [&](const char* chave) {
    return equipamento && equipamento->is_object() && equipamento->contains(chave)
               ? texto((*equipamento)[chave])
               : QStringLiteral("-");
  };
  return campo("modelo") + QStringLiteral(" · Série ") + campo("numero_serie");
}

// Entries that `ler_id_ensaio` rejects are dropped without notice, which suits the register's own
// rows. `verificar_qr` parses a pasted id list itself because there a bad entry must end the
// check.
std::vector<long long> ids_de(const QString& lista) {
  std::vector<long long> ids;
  for (const QString& parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (const auto id = registro_relatorios::ler_id_ensaio(parte)) ids.push_back(*id);
  return ids;
}

// The register's documents recomputed with what their issue used: the tests as saved, their
// equipment snapshots (or the current profile for a legacy test, as the reports do) and today's
// issuer, read once for the whole check.
class Conferencia {
 public:
  Conferencia()
      : emissor_(laudo::carregar_dados_emissor()),
        conexao_(banco::conectar()),
        leitura_(conexao_, sql::Transacao::Tipo::Adiada),
        equipamentos_(conexao_) {}

  // Every test at once, for a check of many documents.
  void ler_todos_os_ensaios() {
    for (RegistroEnsaio& e : banco::listar_ensaios()) {
      // The id is copied before the record is moved into the map in the same call.
      const long long id = e.id;
      ensaios_.insert_or_assign(id, std::move(e));
    }
    // From now on an id absent from the map means the test is gone, and `ensaio` stops asking the
    // database for it.
    todos_lidos_ = true;
  }

  // Nothing when the kind is not one this program issues or its tests are gone.
  std::optional<Documento> recalcular(const RegistroRelatorio& r, bool completo) {
    // Case and outer blanks of the stored kind are ignored for the choice below. The code is then
    // computed with the kind's constant, not with the stored spelling.
    const QString tipo = r.tipo_relatorio.trimmed().toUpper();
    Documento d;
    if (tipo == laudo::TIPO_INDIVIDUAL) {
      // Most documents are of one test: looked up, not copied.
      const std::vector<long long> ids = ids_de(r.ids_ensaios);
      // A row of this kind with no id or several ids cannot be recomputed. The pointer leads into
      // `ensaios_`, whose elements keep their address when others are inserted.
      const RegistroEnsaio* achado = ids.size() == 1 ? ensaio(ids.front()) : nullptr;
      if (!achado) return std::nullopt;
      const RegistroEnsaio& e = *achado;
      const std::optional<Json> equipamento = equipamento_de(e.id);
      const QStringList amostras{e.numero_amostra};
      // The code takes the sample number as saved, while the list shown to the operator further
      // down takes it through `texto`. Swapping the two could change the code.
      d.codigo = laudo::gerar_codigo_verificacao(r, laudo::TIPO_INDIVIDUAL, emissor_, amostras,
                                                 equipamento);
      if (completo) {
        d.payload = laudo::montar_payload_qr(
            laudo::identidade_documento(r, laudo::TIPO_INDIVIDUAL, amostras), emissor_, equipamento,
            d.codigo);
        d.amostras = QStringList{texto(e.numero_amostra)};
        d.prensa = prensa_de(equipamento);
      }
      return d;
    }
    const std::vector<RegistroEnsaio> ensaios = ensaios_do(r);
    // Tests that were deleted are skipped, so this stops only when none of the document's tests is
    // left.
    if (ensaios.empty()) return std::nullopt;
    if (tipo == laudo::TIPO_RELATORIO_CONJUNTO) {
      laudo::GrupoLaudo grupo;
      // The group exists here only to obtain the sample list from `amostras_grupo`, so the second
      // part of each member stays empty.
      for (const RegistroEnsaio& e : ensaios) grupo.membros.push_back({e, {}});
      const QStringList amostras = laudo::amostras_grupo(grupo);
      // The snapshots come through this object's reader, so a joint document's lookups share the
      // one open transaction.
      const std::optional<Json> equipamento =
          laudo::equipamento_autenticacao_de(laudo::agrupar_equipamentos(
              ensaios, [this](long long id) { return equipamento_de(id); }));
      d.codigo = laudo::gerar_codigo_verificacao(r, laudo::TIPO_RELATORIO_CONJUNTO, emissor_,
                                                 amostras, equipamento);
      if (completo) {
        d.payload = laudo::montar_payload_qr(
            laudo::identidade_documento(r, laudo::TIPO_RELATORIO_CONJUNTO, amostras), emissor_,
            equipamento, d.codigo);
        d.amostras = amostras;
        d.prensa = prensa_de(equipamento);
      }
    } else if (tipo == laudo::TIPO_RELATORIO_PERSONALIZADO) {
      d.codigo = laudo::codigo_personalizado(r, ensaios, emissor_);
      if (completo) {
        d.payload = laudo::payload_qr_personalizado(r, ensaios, emissor_, d.codigo);
        for (const RegistroEnsaio& e : ensaios) d.amostras << texto(e.numero_amostra);
        // The presses are taken from the recomputed QR text itself, so the answer shows the same
        // wording as the printed QR.
        for (const QString& linha : d.payload.split(QLatin1Char('\n')))
          if (linha.startsWith(QLatin1String("EQUIPAMENTOS=")))
            d.prensa = linha.mid(int(qstrlen("EQUIPAMENTOS=")));
      }
    } else {
      return std::nullopt;
    }
    return d;
  }

 private:
  std::optional<Json> equipamento_de(long long id) { return equipamentos_.buscar(id); }

  // The test as saved, or nothing when it is gone.
  const RegistroEnsaio* ensaio(long long id) {
    // A test found in the database is kept for later documents. A miss is not remembered, so it is
    // looked up again on the next request unless all tests were read beforehand.
    auto it = ensaios_.find(id);
    if (it == ensaios_.end() && !todos_lidos_) {
      if (std::optional<RegistroEnsaio> e = banco::buscar_ensaio(id))
        it = ensaios_.emplace(id, std::move(*e)).first;
    }
    return it == ensaios_.end() ? nullptr : &it->second;
  }

  // The document's tests that still exist, ascending (as its register row lists them).
  std::vector<RegistroEnsaio> ensaios_do(const RegistroRelatorio& r) {
    std::vector<RegistroEnsaio> lista;
    for (long long id : ids_de(r.ids_ensaios))
      if (const RegistroEnsaio* e = ensaio(id)) lista.push_back(*e);
    return lista;
  }

  Json emissor_;
  // Declared before the transaction and the reader because both are built from it. Members are
  // constructed in this order and destroyed in reverse, so the connection outlives its users.
  sql::Conexao conexao_;
  // One read for every snapshot: the file's lock taken once, not once per test.
  sql::Transacao leitura_;
  rastreabilidade_equipamento::LeitorEquipamentos equipamentos_;
  std::unordered_map<long long, RegistroEnsaio> ensaios_;
  bool todos_lidos_ = false;
};

// Used when the input cannot be interpreted at all, hence no report number.
Resultado nao_reconhecido(const QString& linha) {
  return {Situacao::NaoReconhecido, TITULO_NAO_RECONHECIDO, {linha}, {}};
}

// Expects a complete recalculation, since samples and press come from it. With 23 samples it lists
// the first 20 and adds " … e mais 3".
Resultado autentico(const RegistroRelatorio& r, const Documento& d) {
  QStringList amostras = d.amostras.mid(0, MAXIMO_AMOSTRAS_LISTADAS);
  QString lista = amostras.isEmpty() ? QStringLiteral("-") : amostras.join(QStringLiteral(", "));
  if (d.amostras.size() > MAXIMO_AMOSTRAS_LISTADAS)
    lista += QStringLiteral(" … e mais %1").arg(d.amostras.size() - MAXIMO_AMOSTRAS_LISTADAS);
  return {Situacao::Autentico,
          TITULO_AUTENTICO,
          {QStringLiteral("Relatório emitido neste computador."),
           QStringLiteral("Relatório: ") + texto(r.numero_relatorio),
           QStringLiteral("Tipo: ") + texto(r.tipo_relatorio),
           QStringLiteral("Emissão: ") + laudo::formatar_emissao(r.criado_em),
           QStringLiteral("Amostra(s): ") + lista, QStringLiteral("Prensa: ") + texto(d.prensa)},
          r.numero_relatorio};
}

Resultado nao_encontrado(const QString& linha, const QString& numero = {}) {
  return {Situacao::NaoEncontrado, TITULO_NAO_ENCONTRADO, {linha}, numero};
}

Resultado alterado(const QStringList& linhas, const QString& numero) {
  return {Situacao::Alterado, TITULO_ALTERADO, linhas, numero};
}

// A code cannot be turned back into a document, so registered documents are recomputed until one
// gives the same code. All tests are loaded first to avoid a query for each document.
Resultado verificar_codigo(const QString& codigo) {
  Conferencia conferencia;
  conferencia.ler_todos_os_ensaios();
  for (const RegistroRelatorio& r : registro_relatorios::listar_registros()) {
    // The short form skips the QR text and the display fields. Only a document whose code matches
    // is recomputed in full for the answer.
    const std::optional<Documento> d = conferencia.recalcular(r, false);
    if (!d || d->codigo.codigo != codigo) continue;
    if (const std::optional<Documento> completo = conferencia.recalcular(r, true))
      return autentico(r, *completo);
  }
  return nao_encontrado(
      QStringLiteral("Nenhum relatório emitido neste computador tem o código %1.").arg(codigo));
}

// The registration times whose display is `emissao`: the QR shows the minute, the code was made
// of the time to the second.
QStringList horarios_possiveis(const QString& emissao,
                               const std::optional<RegistroRelatorio>& registrado) {
  // The stored text goes in unchanged, so a registration time kept in another form than the one
  // built below can still reproduce the code.
  QStringList horarios;
  // The register's own time first, when it is shown so.
  if (registrado && laudo::formatar_emissao(registrado->criado_em) == emissao)
    horarios << registrado->criado_em;
  // The parsed time has second 0, so adding 0 to 59 covers the whole minute: "14:07" yields the
  // candidates 14:07:00 to 14:07:59.
  const QDateTime minuto = QDateTime::fromString(emissao, QStringLiteral("dd/MM/yyyy HH:mm"));
  if (minuto.isValid()) {
    for (int s = 0; s < 60; ++s)
      horarios << minuto.addSecs(s).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
  } else {
    // An issue time that could not be read was printed as it was stored.
    horarios << emissao;
  }
  return horarios;
}

// The stages build on one another: known kind, exact set of lines, code from the text's own
// fields, then the register. Field values are read only after repeated keys were refused, because
// `valor` returns the first occurrence and a second one would go unchecked.
Resultado verificar_qr(const TextoQr& qr) {
  const QString tipo = qr.valor(QStringLiteral("TIPO")).value_or(QString());
  const bool personalizado = tipo == laudo::TIPO_RELATORIO_PERSONALIZADO;
  const QString numero = qr.valor(QStringLiteral("RELATORIO")).value_or(QString());
  if (!personalizado && tipo != laudo::TIPO_INDIVIDUAL && tipo != laudo::TIPO_RELATORIO_CONJUNTO) {
    // An absent TIPO line and one without a value both count as a bad paste, whereas an unknown
    // kind counts as a changed text.
    if (tipo.isEmpty())
      return nao_reconhecido(
          QStringLiteral("O texto do QR não tem a linha TIPO=. Cole o texto "
                         "completo, como o leitor de QR o mostra."));
    return alterado({QStringLiteral("O tipo de relatório \"%1\" não é emitido pelo KDX Korva.")
                         .arg(tipo.left(40))},
                    numero);
  }
  const QStringList& esperados = personalizado ? CAMPOS_PERSONALIZADO : CAMPOS_DOCUMENTO;
  QStringList faltam, repetidos, estranhos;
  for (const QString& chave : esperados) {
    const int n = qr.ocorrencias(chave);
    if (n == 0) faltam << chave;
    if (n > 1) repetidos << chave;
  }
  // Missing lines are reported before foreign ones, so a text copied only in part is called
  // incomplete even if it also holds extra lines.
  if (!faltam.isEmpty())
    return nao_reconhecido(QStringLiteral("O texto do QR está incompleto: falta(m) %1. Cole o "
                                          "texto completo, como o leitor de QR o mostra.")
                               .arg(faltam.join(QStringLiteral(", "))));
  for (const auto& [chave, valor] : qr.campos)
    if (!esperados.contains(chave) && !estranhos.contains(chave)) estranhos << chave.left(40);
  // A repeated key is refused even when both values agree, and loose lines are refused too,
  // because none of them would enter the code computed below.
  if (!repetidos.isEmpty() || !estranhos.isEmpty() || !qr.linhas_soltas.isEmpty()) {
    QStringList linhas{QStringLiteral("O texto tem linhas que o relatório não imprime.")};
    if (!repetidos.isEmpty())
      linhas << QStringLiteral("Repetida(s): ") + repetidos.join(QStringLiteral(", "));
    if (!estranhos.isEmpty())
      linhas << QStringLiteral("Desconhecida(s): ") + estranhos.join(QStringLiteral(", "));
    if (!qr.linhas_soltas.isEmpty())
      linhas << QStringLiteral("Linha(s) sem \"=\": %1").arg(qr.linhas_soltas.size());
    return alterado(linhas, numero);
  }

  auto campo = [&qr](const char* chave) -> QString {
    return qr.valor(QString::fromLatin1(chave)).value_or(QString());
  };
  // Case is levelled for the comparisons of code and hash. The final line-by-line comparison uses
  // the values as pasted.
  const QString codigo = campo("CODIGO").toUpper();
  const QString hash = campo("HASH").toUpper();
  std::optional<RegistroRelatorio> registrado;
  // Looked up before the code is checked because a count-only id list needs the registered ids,
  // and the registered time is the first candidate for the issue time. Being absent is not yet an
  // answer.
  if (!numero.isEmpty()) registrado = registro_relatorios::buscar_numero(numero);

  // The code again from the text's own fields.
  Json emissor = Json::object();
  emissor["nome_fantasia"] = campo("EMPRESA").toStdString();
  emissor["cnpj"] = campo("CNPJ").toStdString();
  std::vector<RegistroEnsaio> ensaios;  // the custom report's ids and types
  if (personalizado) {
    const QString ids = campo("IDS");
    // Tells "25 ensaios" from a list such as "3,7,9". At most nine digits are taken, so the
    // captured number fits the integer conversion.
    static const QRegularExpression so_contagem(QStringLiteral("^(\\d{1,9}) ensaios$"));
    std::vector<long long> lista;
    if (const auto m = so_contagem.match(ids); m.hasMatch()) {
      // A long selection prints only its count: the ids are the register's, when it has them.
      if (!registrado)
        return nao_encontrado(
            QStringLiteral("O relatório %1 não foi emitido neste computador; o texto do QR lista "
                           "só a quantidade de ensaios e não basta para recalcular o código.")
                .arg(numero.left(40)),
            numero);
      lista = ids_de(registrado->ids_ensaios);
      // The register supplies the ids, so the printed count is the only part of this line that can
      // contradict it.
      if (qsizetype(lista.size()) != m.captured(1).toLongLong())
        return alterado({QStringLiteral("A quantidade de ensaios não confere com o relatório %1 "
                                        "emitido neste computador.")
                             .arg(numero)},
                        numero);
    } else {
      // Empty parts are kept here, unlike in `ids_de`, so a gap as in "3,,7" reaches the id reader
      // instead of passing as two ids.
      for (const QString& parte : ids.split(QLatin1Char(','))) {
        const auto id = registro_relatorios::ler_id_ensaio(parte);
        if (!id) return alterado({QStringLiteral("A lista de IDs do texto não é válida.")}, numero);
        lista.push_back(*id);
      }
    }
    const QStringList tipos = campo("TIPOS").split(QLatin1Char(','));
    // Each listed type must come from at least one test, so there can be no more types than ids.
    // `split` returns at least one element, which keeps the index below valid.
    if (lista.empty() || qsizetype(lista.size()) < tipos.size())
      return alterado({QStringLiteral("Os tipos de amostra do texto não conferem com os IDs.")},
                      numero);
    // The text does not say which id has which type, so the types are dealt out in order and the
    // last one repeats. Ids 3, 7, 9 and 12 with types X and Y become X, Y, Y, Y, which keeps the
    // ids and the order of the types.
    for (std::size_t i = 0; i < lista.size(); ++i) {
      RegistroEnsaio e;
      e.id = lista[i];
      e.tipo_amostra = tipos[std::min<qsizetype>(qsizetype(i), tipos.size() - 1)];
      ensaios.push_back(std::move(e));
    }
  }
  Json equipamento = Json::object();
  if (!personalizado) {
    equipamento["modelo"] = campo("EQUIPAMENTO").toStdString();
    equipamento["numero_serie"] = campo("SERIE").toStdString();
  }
  // The samples as the code joined them; "-" stands for none.
  QStringList amostras;
  // The printed list is passed as one element. Joining a single element gives back the same text,
  // so it need not be split into samples.
  if (const QString lista = campo("AMOSTRAS"); lista != QLatin1String("-")) amostras << lista;
  const QStringList horarios = horarios_possiveis(campo("EMISSAO"), registrado);
  bool confere = false;
  // The first candidate that reproduces both the hash and the short code ends the search. Only the
  // number and the time are set in the row, as the kind and the other inputs come from the text.
  for (const QString& criado_em : horarios) {
    RegistroRelatorio r;
    r.numero_relatorio = numero;
    r.criado_em = criado_em;
    CodigoVerificacao c;
    if (personalizado)
      c = laudo::codigo_personalizado(r, ensaios, emissor);
    else
      c = laudo::gerar_codigo_verificacao(r, tipo, emissor, amostras, equipamento);
    if (c.hash == hash && c.codigo == codigo) {
      confere = true;
      break;
    }
  }
  if (!confere)
    return alterado({QStringLiteral("O código do texto não corresponde aos dados escritos nele: "
                                    "o texto foi modificado depois de emitido.")},
                    numero);

  // Then the register: the document of that number, as this computer issued it.
  if (!registrado)
    return nao_encontrado(
        QStringLiteral("O relatório %1 não foi emitido neste computador.").arg(numero.left(40)),
        numero);
  // Tests are read on demand here, since only one document is recomputed.
  Conferencia conferencia;
  const std::optional<Documento> d = conferencia.recalcular(*registrado, true);
  // A text can agree with its own code and still carry a number that this register gave to another
  // document. The hash of the registered document settles that.
  if (!d || d->codigo.hash != hash)
    return nao_encontrado(
        QStringLiteral("Nenhum relatório emitido neste computador tem o código %1.").arg(codigo),
        numero);
  // Lines the code does not cover (the custom report's presses) must read as issued too.
  const std::optional<TextoQr> emitido = ler_texto_qr(d->payload);
  // The recomputed text goes through the same reader as the pasted one, so blanks around keys and
  // values are trimmed alike on both sides before they are compared.
  QStringList diferentes;
  if (emitido)
    for (const auto& [chave, valor] : emitido->campos)
      if (qr.valor(chave) != valor) diferentes << chave;
  if (!diferentes.isEmpty())
    return alterado(
        {QStringLiteral("O texto difere do relatório %1 emitido neste computador.").arg(numero),
         QStringLiteral("Campo(s): ") + diferentes.join(QStringLiteral(", "))},
        numero);
  return autentico(*registrado, *d);
}

}  // namespace

// Blanks and dashes are dropped wherever they stand, then the digits are regrouped by four:
// "1a2b3c4d 5e6f7a8b" gives "1A2B-3C4D-5E6F-7A8B". The grouping must match the generated codes,
// which are compared as whole strings. A 17th digit or any other character refuses the text.
std::optional<QString> ler_codigo(const QString& texto) {
  if (texto.size() > 200) return std::nullopt;
  QString digitos;
  for (const QChar c : texto) {
    if (c.isSpace() || eh_traco(c)) continue;
    // The ASCII ranges are spelled out because Qt's own digit test also accepts digits of other
    // scripts.
    const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (!hex || digitos.size() >= 16) return std::nullopt;
    digitos += c.toUpper();
  }
  if (digitos.size() != 16) return std::nullopt;
  return QStringList{digitos.mid(0, 4), digitos.mid(4, 4), digitos.mid(8, 4), digitos.mid(12, 4)}
      .join(QLatin1Char('-'));
}

// Returns the first occurrence. Nothing means the key is absent, which differs from a key with an
// empty value.
std::optional<QString> TextoQr::valor(const QString& chave) const {
  for (const auto& [k, v] : campos)
    if (k == chave) return v;
  return std::nullopt;
}

int TextoQr::ocorrencias(const QString& chave) const {
  int n = 0;
  for (const auto& [k, v] : campos) n += k == chave ? 1 : 0;
  return n;
}

std::optional<TextoQr> ler_texto_qr(const QString& texto) {
  QStringList linhas;
  for (QString linha : texto.split(QLatin1Char('\n'))) {
    // A byte order mark is not white space for `trimmed`, so it must go first or the header line
    // would not match. Trimming then also removes the carriage return of Windows line ends.
    linha.remove(QChar(0xFEFF));
    linha = linha.trimmed();
    if (!linha.isEmpty()) linhas << linha;
  }
  if (linhas.isEmpty() || linhas.front() != QR_CABECALHO) return std::nullopt;
  TextoQr qr;
  for (qsizetype i = 1; i < linhas.size(); ++i) {
    const QString& linha = linhas[i];
    const qsizetype igual = linha.indexOf(QLatin1Char('='));
    // This covers a line without "=" and also one that begins with it, as neither has a key.
    if (igual <= 0) {
      qr.linhas_soltas << linha;
      continue;
    }
    // Only the first "=" separates, so "EMPRESA=A=B" keeps "A=B" as its value.
    qr.campos.emplace_back(linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed());
  }
  return qr;
}

// The length is checked before any parsing, and empty input gets its own hint.
Resultado verificar(const QString& entrada) {
  if (entrada.size() > MAXIMO_CARACTERES)
    return nao_reconhecido(
        QStringLiteral("O texto tem mais de %1 caracteres. Digite só o código de verificação ou "
                       "cole só o texto do QR.")
            .arg(MAXIMO_CARACTERES));
  if (entrada.trimmed().isEmpty())
    return nao_reconhecido(
        QStringLiteral("Digite o código de verificação impresso no relatório "
                       "ou cole o texto do QR."));
  // Trying the code first cannot swallow a QR text, because the "K" of its header is not a
  // hexadecimal digit.
  if (const std::optional<QString> codigo = ler_codigo(entrada)) return verificar_codigo(*codigo);
  if (const std::optional<TextoQr> qr = ler_texto_qr(entrada)) return verificar_qr(*qr);
  return nao_reconhecido(
      QStringLiteral("Digite o código de verificação (16 dígitos, como "
                     "1A2B-3C4D-5E6F-7A8B) ou cole o texto completo do QR do "
                     "relatório."));
}

}  // namespace korva::verificacao_laudo
