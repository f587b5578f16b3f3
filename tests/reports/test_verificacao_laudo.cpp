// Checking issued reports against documents the program really issued: an individual, a group
// (two presses) and two custom reports (a short one and one whose QR lists only the count of its
// tests) written by the real generators into a data folder of their own, their QR texts read back
// from the PDFs with zbar. The code typed in its forms, the QR text pasted as it is and with one
// field edited, documents this computer never issued, and input that is neither.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "ferramentas_pdf.h"
#include "grupo_teste.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_individual.h"
#include "reports/laudo_personalizado.h"
#include "reports/verificacao_laudo.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "storage/registro_relatorios.h"

namespace korva::verificacao_laudo {
namespace {

using teste::ensaio_grupo;
using teste::salvar;

// Holds the decoded text alone and parses it on demand, so an edited copy and the original are
// read by the same rules. The nome is used just to label failures.
struct Emitido {
  QString nome;  // for the failure messages
  QString numero;
  QString qr;  // as a phone's reader gives it
  QString codigo() const { return valor("CODIGO"); }
  // Returns what follows the first "chave=" line, or an empty string when there is none. The '='
  // is part of the match, so asking for TIPO does not pick up a TIPOS line, nor EQUIPAMENTO an
  // EQUIPAMENTOS one. A value that itself contains '=' comes back whole.
  QString valor(const QString& chave) const {
    for (const QString& linha : qr.split('\n'))
      if (linha.startsWith(chave + '=')) return linha.mid(chave.size() + 1);
    return {};
  }
  // The text with one line's value replaced.
  QString com(const QString& chave, const QString& valor_novo) const {
    // Works on a split copy, leaving qr as issued for the next case. A key the text does not have
    // changes nothing, so a caller must check that the result differs.
    QStringList linhas = qr.split('\n');
    for (QString& linha : linhas)
      if (linha.startsWith(chave + '=')) linha = chave + '=' + valor_novo;
    return linhas.join('\n');
  }
};

// The page count doubles as the page number, so the code is read from the last page whatever the
// length of the report.
QString qr_do_pdf(const QString& caminho) {
  return teste::ler_qr_pagina(caminho, teste::info_pdf(caminho, "Pages").toInt());
}

// Issued once for the whole suite: every PDF is rendered and decoded.
struct Documentos {
  // Declared first, so the folder exists before the constructor body writes into it and is
  // destroyed after the documents.
  teste::PastaDadosGrupo pasta;
  Emitido individual, legado, grupo, personalizado, longo;
  Documentos() {
    // A time with seconds: the QR shows only the minute.
    registro_relatorios::definir_relogio(
        [] { return QDateTime(QDate(2026, 12, 15), QTime(14, 30, 47)); });
    perfil_empresa::garantir_pastas();
    // EXPECT and not ASSERT here and below: a fatal assertion is a bare return, which GoogleTest
    // does not allow in a constructor.
    EXPECT_TRUE(gravar_json_atomico(
        perfil_empresa::caminho_perfil(),
        Json{{"nome_fantasia", "Laboratório Ação & Concreto"}, {"cnpj", "11.222.333/0001-81"}}));

    RegistroSalvar so = ensaio_grupo("CP 15x30", "CP-01/A", 31.2);
    so.ensaio.cliente = "Outra Construtora";
    const long long id_so = salvar(so);
    // The press must be linked before the report is generated, since the report takes its press
    // from this link. No current press profile has been written yet at this point.
    teste::vincular_prensa(id_so, "TRL 100t", "S-100");
    individual = emitir("individual", laudo::gerar_laudo_individual(id_so));
    // Saved before snapshots existed: its report names today's press profile.
    EXPECT_TRUE(gravar_json_atomico(caminho_perfil_equipamento(),
                                    Json{{"modelo", "Prensa Atual"}, {"numero_serie", "PA-1"}}));
    // No press is linked to this one, unlike the others. That is what makes its report fall back
    // on the profile just written, and RespostaNomeiaTipoAmostrasEPrensa expects "Prensa Atual ·
    // Série PA-1" for it.
    RegistroSalvar antigo = ensaio_grupo("CP 10x20", "CP-L", 22.0);
    antigo.ensaio.cliente = "Cliente Antigo";
    legado = emitir("legado", laudo::gerar_laudo_individual(salvar(antigo)));

    // Three tests alike in type, of which the first two use S-100 and the third S-200, so the
    // joint report has to name several presses.
    std::vector<long long> membros;
    for (int i = 0; i < 3; ++i) {
      membros.push_back(
          salvar(ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i)));
      teste::vincular_prensa(membros.back(), "TRL 100t", i == 2 ? "S-200" : "S-100");
    }
    // One member's id is enough: the report is expected to list CP-1, CP-2 and CP-3. The legacy
    // test shares the type CP 10x20 but has another client, and is expected to stay out.
    grupo = emitir("grupo", laudo::gerar_laudo_conjunto(membros[0]));

    // Takes membros[1] and not membros[2] so that both tests were made on S-100 and the report
    // names a single press.
    const QStringList marcados{QString::number(id_so), QString::number(membros[1])};
    personalizado = emitir("personalizado", laudo::gerar_laudo_personalizado(marcados));

    QStringList muitos;
    // Five tests past the limit make the QR give a count in place of the ids. The expected texts
    // are written out as "25 ensaios" and "e mais 5", so they hold for a limit of 20 and must be
    // changed along with it.
    for (int i = 0; i < laudo::MAX_IDS_QR + 5; ++i) {
      RegistroSalvar r = ensaio_grupo("Bloco 14", QStringLiteral("B-%1").arg(i + 1), 10.0 + i);
      r.ensaio.lote_traco = "L-99";
      const long long id = salvar(r);
      teste::vincular_prensa(id, "TRL 100t", "S-100");
      muitos << QString::number(id);
    }
    longo = emitir("personalizado longo", laudo::gerar_laudo_personalizado(muitos));
    // Removes the fixed time once the last report is out, so it does not leak into tests of other
    // suites in the same program.
    registro_relatorios::definir_relogio({});
  }
  static Emitido emitir(const QString& nome, const QString& caminho) {
    // The number stays empty at first because it is parsed from the QR text, which has to be in
    // place before valor() can read it.
    Emitido e{nome, {}, qr_do_pdf(caminho)};
    e.numero = e.valor("RELATORIO");
    // A QR that failed to decode leaves the number empty and shows up here, with the raw text,
    // before a test fails for a less obvious reason. The year agrees with the fixed clock.
    EXPECT_TRUE(e.numero.startsWith("REL-2026-"))
        << nome.toStdString() << ": " << e.qr.toStdString();
    return e;
  }
  // The pointers lead into this object, so they hold only until TearDownTestSuite deletes it.
  std::vector<const Emitido*> todos() const {
    return {&individual, &legado, &grupo, &personalizado, &longo};
  }
};

// The tests share one set of documents and must not change it, or the outcome would depend on
// their order. Edited texts are therefore made as copies by com().
class VerificacaoLaudo : public ::testing::Test {
 protected:
  // Built here and not as a static object, so nothing is issued until GoogleTest is about to run
  // the first test of this suite.
  static void SetUpTestSuite() { docs_ = new Documentos; }
  static void TearDownTestSuite() {
    delete docs_;
    docs_ = nullptr;
  }
  static Documentos* docs_;
};
Documentos* VerificacaoLaudo::docs_ = nullptr;

// Needs no documents, hence a plain TEST. What counts is sixteen hexadecimal digits once spaces,
// tabs, line ends and hyphens are dropped, with en and em dashes taken as hyphens. Fifteen digits,
// seventeen, or a letter such as G give no code, and accepted input comes back in upper case with
// hyphens after each four digits.
TEST(LerCodigo, FormasAceitasEAsOutras) {
  struct Caso {
    const char* entrada;
    std::optional<QString> codigo;
  };
  const std::optional<QString> c = QStringLiteral("1A2B-3C4D-5E6F-7A8B");
  for (const Caso& k :
       {Caso{"1A2B-3C4D-5E6F-7A8B", c}, Caso{"1a2b3c4d5e6f7a8b", c},
        Caso{"  1a2b 3c4d\t5e6f 7a8b \n", c}, Caso{"1A2B–3C4D—5E6F-7A8B", c},
        Caso{"1A2B-3C4D-5E6F-7A8", std::nullopt}, Caso{"1A2B-3C4D-5E6F-7A8BC", std::nullopt},
        Caso{"1G2B-3C4D-5E6F-7A8B", std::nullopt}, Caso{"", std::nullopt},
        Caso{"----", std::nullopt}}) {
    SCOPED_TRACE(k.entrada);
    // Decoded as UTF-8 because one of the entries holds typographic dashes, which take several
    // bytes each.
    EXPECT_EQ(ler_codigo(QString::fromUtf8(k.entrada)), k.codigo);
  }
}

TEST_F(VerificacaoLaudo, CodigoDigitadoDeCadaFormaEAutentico) {
  for (const Emitido* d : docs_->todos()) {
    const QString codigo = d->codigo();
    // Sixteen digits and three hyphens. A missing CODIGO line would give an empty string and make
    // the forms below meaningless, so the test stops here.
    ASSERT_EQ(codigo.size(), 19) << d->nome.toStdString();
    QString sem_tracos = codigo;
    sem_tracos.remove('-');
    for (const QString& digitado : {codigo, sem_tracos, codigo.toLower(), sem_tracos.toLower(),
                                    QString(codigo).replace('-', ' ') + "\n"}) {
      SCOPED_TRACE((d->nome + " / " + digitado).toStdString());
      const Resultado r = verificar(digitado);
      EXPECT_EQ(r.situacao, Situacao::Autentico) << r.linhas.join(" | ").toStdString();
      EXPECT_EQ(r.titulo, QStringLiteral("AUTÊNTICO"));
      EXPECT_EQ(r.numero_relatorio, d->numero);
      EXPECT_TRUE(r.linhas.contains("Relatório: " + d->numero));
      EXPECT_TRUE(r.linhas.contains("Emissão: 15/12/2026 14:30"));
    }
  }
}

TEST_F(VerificacaoLaudo, RespostaNomeiaTipoAmostrasEPrensa) {
  // Only the code goes into verificar, so the type, samples and press in the answer must come from
  // what was kept at issue, not from a pasted text.
  struct Caso {
    const Emitido* doc;
    QString tipo, amostras, prensa;
  };
  for (const Caso& c :
       {Caso{&docs_->individual, "INDIVIDUAL", "CP-01/A", "TRL 100t · Série S-100"},
        Caso{&docs_->legado, "INDIVIDUAL", "CP-L", "Prensa Atual · Série PA-1"},
        Caso{&docs_->grupo, "CONJUNTO", "CP-1, CP-2, CP-3",
             "Múltiplos equipamentos · Série S-100, S-200"},
        Caso{&docs_->personalizado, "PERSONALIZADO", "CP-01/A, CP-2", "TRL 100t / Série S-100"},
        Caso{&docs_->longo, "PERSONALIZADO",
             "B-1, B-2, B-3, B-4, B-5, B-6, B-7, B-8, B-9, B-10, B-11, B-12, B-13, B-14, B-15, "
             "B-16, B-17, B-18, B-19, B-20 … e mais 5",
             "TRL 100t / Série S-100"}}) {
    SCOPED_TRACE(c.doc->nome.toStdString());
    const Resultado r = verificar(c.doc->codigo());
    ASSERT_EQ(r.situacao, Situacao::Autentico);
    EXPECT_TRUE(r.linhas.contains("Tipo: " + c.tipo)) << r.linhas.join(" | ").toStdString();
    EXPECT_TRUE(r.linhas.contains("Amostra(s): " + c.amostras))
        << r.linhas.join(" | ").toStdString();
    EXPECT_TRUE(r.linhas.contains("Prensa: " + c.prensa)) << r.linhas.join(" | ").toStdString();
  }
}

TEST_F(VerificacaoLaudo, TextoDoQrColadoEAutentico) {
  // Confirms the premise for the long report: its QR really carries a count, so the ids cannot be
  // compared one by one.
  ASSERT_EQ(docs_->longo.valor("IDS"), "25 ensaios");
  for (const Emitido* d : docs_->todos()) {
    // The text as read, then with Windows line ends, then with indentation, trailing spaces and
    // blank lines between the fields, as mail or chat programs may leave it.
    for (const QString& colado : {d->qr, QString(d->qr).replace('\n', "\r\n") + "\r\n",
                                  "\n  " + QString(d->qr).replace('\n', "  \n\n") + "\n"}) {
      SCOPED_TRACE(d->nome.toStdString());
      const Resultado r = verificar(colado);
      EXPECT_EQ(r.situacao, Situacao::Autentico) << r.linhas.join(" | ").toStdString();
      EXPECT_EQ(r.numero_relatorio, d->numero);
    }
  }
}

TEST_F(VerificacaoLaudo, TextoDoQrEditadoEAlterado) {
  const Documentos& d = *docs_;
  struct Caso {
    const Emitido* doc;
    QString chave, valor;
  };
  // Each case changes one field and leaves CODIGO and HASH as issued, except the two cases that
  // change those themselves. The edits go down to one minute in EMISSAO and one test in the count
  // of the long report.
  for (const Caso& c : {
           Caso{&d.individual, "AMOSTRAS", "CP-02/A"},
           Caso{&d.individual, "SERIE", "S-999"},
           Caso{&d.individual, "EQUIPAMENTO", "TRL 200t"},
           Caso{&d.individual, "EMISSAO", "15/12/2026 14:31"},
           Caso{&d.individual, "EMPRESA", "Outro Laboratório"},
           Caso{&d.individual, "CNPJ", "-"},
           Caso{&d.individual, "TIPO", "CONJUNTO"},
           Caso{&d.individual, "RELATORIO", "REL-2026-000009"},
           Caso{&d.individual, "CODIGO", "0000-0000-0000-0000"},
           Caso{&d.individual, "HASH", QString(64, 'A')},
           Caso{&d.grupo, "AMOSTRAS", "CP-1,CP-2"},
           Caso{&d.grupo, "SERIE", "S-100"},
           Caso{&d.personalizado, "IDS", "1,2,3"},
           Caso{&d.personalizado, "TIPOS", "CP 10x20"},
           Caso{&d.personalizado, "IDS", "x"},
           // Not part of the code: caught against the register.
           Caso{&d.personalizado, "EQUIPAMENTOS", "TRL 100t / Série S-999"},
           Caso{&d.longo, "IDS", "24 ensaios"},
           Caso{&d.individual, "TIPO", "ETIQUETA"},
       }) {
    SCOPED_TRACE((c.doc->nome + ": " + c.chave + "=" + c.valor).toStdString());
    const QString editado = c.doc->com(c.chave, c.valor);
    // com() returns the text unchanged when the key is absent or already has that value, and the
    // case would then prove nothing.
    ASSERT_NE(editado, c.doc->qr);
    const Resultado r = verificar(editado);
    EXPECT_EQ(r.situacao, Situacao::Alterado) << r.linhas.join(" | ").toStdString();
    EXPECT_EQ(r.titulo, QStringLiteral("ALTERADO"));
  }
  // A line added or repeated.
  for (const QString& editado :
       {d.individual.qr + "\nOBS=aprovado", d.individual.qr + "\nSERIE=S-100",
        d.individual.qr + "\nlinha solta"}) {
    // The second text repeats SERIE with the value the document really has, so the repetition
    // alone is enough to be told apart from the issued text. The third has no '=' at all.
    SCOPED_TRACE(editado.toStdString());
    EXPECT_EQ(verificar(editado).situacao, Situacao::Alterado);
  }
}

TEST_F(VerificacaoLaudo, DocumentoQueEsteComputadorNaoEmitiu) {
  // A code no document has.
  Resultado r = verificar("0123-4567-89AB-CDEF");
  // A well-formed code that matches nothing is "not found", which differs from "not recognised",
  // the answer for input that is no code.
  EXPECT_EQ(r.situacao, Situacao::NaoEncontrado);
  EXPECT_EQ(r.titulo, QStringLiteral("NÃO ENCONTRADO NESTE COMPUTADOR"));
  EXPECT_TRUE(r.numero_relatorio.isEmpty());

  // A consistent QR text of a number this register never gave (another computer's document).
  laudo::IdentidadeDocumento alheio{
      "REL-2026-000777", "2026-11-02T09:15:12", "INDIVIDUAL", {"CP-77"}};
  const Json emissor{{"nome_fantasia", "Laboratório Vizinho"}, {"cnpj", "-"}};
  const Json prensa{{"modelo", "PV 60t"}, {"numero_serie", "V-1"}};
  // Made by the same functions that real reports use, so code, hash and fields agree with each
  // other and only the register can tell that this document is foreign.
  const laudo::CodigoVerificacao codigo = laudo::gerar_codigo_verificacao(alheio, emissor, prensa);
  const QString texto = laudo::montar_payload_qr(alheio, emissor, prensa, codigo);
  r = verificar(texto);
  EXPECT_EQ(r.situacao, Situacao::NaoEncontrado) << r.linhas.join(" | ").toStdString();
  EXPECT_EQ(verificar(codigo.codigo).situacao, Situacao::NaoEncontrado);
  // The same text with a field edited is edited, wherever it was issued.
  EXPECT_EQ(verificar(QString(texto).replace("CP-77", "CP-78")).situacao, Situacao::Alterado);

  // A consistent text that borrows a number issued here with other contents.
  laudo::IdentidadeDocumento imitado = alheio;
  // The code is computed again after the number is changed, so the text agrees with itself. The
  // number exists here but belongs to other contents, and the expected answer is "not found", not
  // "edited".
  imitado.numero_relatorio = docs_->individual.numero;
  const laudo::CodigoVerificacao outro = laudo::gerar_codigo_verificacao(imitado, emissor, prensa);
  r = verificar(laudo::montar_payload_qr(imitado, emissor, prensa, outro));
  EXPECT_EQ(r.situacao, Situacao::NaoEncontrado) << r.linhas.join(" | ").toStdString();
}

TEST_F(VerificacaoLaudo, EntradaQueNaoEhCodigoNemQrTemMensagemClara) {
  QString binario;
  // Runs from 0 up to 511 * 37 = 18907, which stays below the surrogate range at 0xD800, so each
  // value is a character of its own. The first one is a null.
  for (int i = 0; i < 512; ++i) binario += QChar(char16_t(i * 37 % 0xD7FF));
  // Begins with an authentic text, so it is the length that must get it refused, not the contents.
  const QString enorme = docs_->individual.qr + "\n" + QString(MAXIMO_CARACTERES, 'x');
  for (const QString& entrada :
       {QString(), QStringLiteral("   \n\t"), QStringLiteral("laudo do João"),
        QStringLiteral("1A2B-3C4D-5E6F"), QStringLiteral("KDX KORVA"),
        QStringLiteral("KDX KORVA\nRELATORIO=REL-2026-000001\nTIPO=INDIVIDUAL"),
        QStringLiteral("KDX KORVA · AMOSTRA\nID=3"), binario, enorme, QString(1 << 20, QChar(0))}) {
    SCOPED_TRACE(entrada.left(60).toStdString());
    const Resultado r = verificar(entrada);
    EXPECT_EQ(r.situacao, Situacao::NaoReconhecido);
    EXPECT_EQ(r.titulo, QStringLiteral("TEXTO NÃO RECONHECIDO"));
    // front() on an empty list is undefined, so the check has to stop the test.
    ASSERT_FALSE(r.linhas.isEmpty());
    EXPECT_FALSE(r.linhas.front().isEmpty());
  }
  EXPECT_TRUE(verificar(enorme).linhas.front().contains("4000 caracteres"));
  EXPECT_TRUE(verificar("KDX KORVA\nTIPO=INDIVIDUAL").linhas.front().contains("incompleto"));
}

}  // namespace
}  // namespace korva::verificacao_laudo
