// The individual report on a real database file and a real data folder, read back with poppler,
// qpdf and zbar: what the operator and a phone see, the numbering kept when the report is issued
// again, the sections of each kind of test and the curve's messages and scale.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "base/caminhos.h"
#include "base/formato.h"
#include "ferramentas_pdf.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_formato.h"
#include "reports/laudo_individual.h"
#include "rules/documentos_ensaio.h"
#include "settings/perfil_empresa.h"
#include "storage/banco_teste.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::laudo {
namespace {

using teste::capturar_pdf;
using teste::executar;
using teste::info_pdf;
using teste::texto_pdf;

// The data folder is one for all the tests of the process, so limpar empties the parts they use
// before and after each test, while banco_ gives each one its own database. The clock is not part
// of the fixture: a test that fixes it also clears it.
class LaudoIndividual : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the variable is set before any of them asks
  // for the folder. The directory object is static because it deletes the folder when destroyed,
  // and later tests still need it.
  static void SetUpTestSuite() {
    // The data folder is fixed for the whole process at its first use.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }
  // The opener is replaced by one that notes the path and reports success, so no viewer starts and
  // a test can check what would have been shown.
  void SetUp() override {
    limpar();
    definir_abridor_pdf([this](QString c) {
      abertos_.push_back(c);
      return true;
    });
  }
  // The opener holds a pointer to this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override {
    limpar();
    definir_abridor_pdf({});
  }
  // Removes the company profile, the reports and the images; what does not exist is passed over,
  // since the results are ignored. The database is not touched here.
  static void limpar() {
    QFile::remove(perfil_empresa::caminho_perfil());
    QDir(caminhos::PASTA_DADOS() + "/laudos").removeRecursively();
    QDir(caminhos::PASTA_DADOS() + "/assets").removeRecursively();
  }

  // A profile with accents, a logo and a signature.
  static void gravar_perfil_empresa() {
    // limpar has removed the assets folder in SetUp, and saving the images does not create
    // folders, so they are made first.
    perfil_empresa::garantir_pastas();
    QImage logo(300, 120, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this fill the background would be random.
    logo.fill(Qt::transparent);
    {
      // The block ends the painter before the image is saved, so the drawing is finished.
      QPainter p(&logo);
      p.fillRect(10, 10, 280, 100, QColor(0x1F, 0x4E, 0x9A));
      p.fillRect(40, 40, 80, 40, QColor(0xF2, 0xC3, 0x00));
    }
    // A failed ASSERT returns from this helper and not from the calling test.
    ASSERT_TRUE(logo.save(caminhos::PASTA_DADOS() + "/assets/logo_empresa.png"));
    QImage assinatura(400, 100, QImage::Format_ARGB32);
    assinatura.fill(Qt::transparent);
    {
      QPainter p(&assinatura);
      p.setPen(QPen(Qt::darkBlue, 6));
      p.drawLine(20, 80, 380, 20);
    }
    ASSERT_TRUE(assinatura.save(caminhos::PASTA_DADOS() + "/assets/assinatura_responsavel.png"));
    // The image paths are relative to the data folder. The name has accents and an "&", which must
    // reach the page, the PDF's metadata and the QR code unchanged.
    const Json perfil = {{"nome_fantasia", "Laboratório Ação & Concreto"},
                         {"razao_social", "Ação Ensaios Ltda"},
                         {"cnpj", "11.222.333/0001-81"},
                         {"telefone", "(11) 3333-4444"},
                         {"email", "lab@acao.com.br"},
                         {"endereco", "Rua das Pedras, 100"},
                         {"cidade", "São Paulo"},
                         {"uf", "SP"},
                         {"responsavel", "Eng. João Gonçalves"},
                         {"cargo", "Responsável técnico"},
                         {"registro_profissional", "CREA 12345"},
                         {"logo_path", "assets/logo_empresa.png"},
                         {"signature_path", "assets/assinatura_responsavel.png"}};
    ASSERT_TRUE(gravar_json_atomico(perfil_empresa::caminho_perfil(), perfil));
  }

  // A curve of n points 0.2 s apart: stress rises in a straight line to pico at 85% of the points,
  // then falls to 77.5% of it at the end (1 - 0.15 × 1.5). With 200 points it lasts 39.8 s. No
  // points give an empty curve.
  static std::vector<PontoCurva> curva(int n, double pico) {
    std::vector<PontoCurva> pontos;
    for (int i = 0; i < n; ++i) {
      const double t = i * 0.2;
      // The lower bound of 1 avoids dividing zero by zero when there is a single point, which then
      // lies at time 0 with stress 0.
      const double f = static_cast<double>(i) / std::max(1, n - 1);
      const double s = f < 0.85 ? pico * f / 0.85 : pico * (1 - (f - 0.85) * 1.5);
      pontos.push_back({t, s});
    }
    return pontos;
  }

  // A complete cylinder in "avancado" mode, the base the other cases alter. Its dimensions agree
  // with each other: the mean of 100.1 and 99.9 is 100.0, and 200 / 100 gives the ratio 2.0. It
  // has no rates and no observations, so those sections appear just where a test adds them. The
  // default number has a blank and a slash, neither of which is kept in a file name.
  static RegistroSalvar ensaio_cp(const QString& numero = QStringLiteral("CP 10/2")) {
    RegistroSalvar r;
    RegistroEnsaio& e = r.ensaio;
    e.tipo_amostra = QStringLiteral("CP 10x20");
    e.numero_amostra = numero;
    e.cliente = QStringLiteral("Construtora Horizonte");
    e.obra = QStringLiteral("Edifício Aurora");
    e.lote_traco = QStringLiteral("L-07");
    e.data_moldagem = QStringLiteral("01/11/2026");
    e.data_ensaio = QStringLiteral("29/11/2026");
    e.idade_dias = 28;
    e.resistencia_especificada = 25;
    e.operador = QStringLiteral("Marta");
    e.carga_max_tf = 20.312;
    e.forca_max_kn = 199.19;
    e.resistencia_mpa = 25.368;
    e.status = QStringLiteral("VALIDO");
    e.modo_ensaio = QStringLiteral("avancado");
    DadosCp cp;
    cp.area_mm2 = 7853.98;
    cp.fator_correcao_hd = 1.0;
    cp.diametro_1_mm = 100.1;
    cp.diametro_2_mm = 99.9;
    cp.diametro_medio_mm = 100.0;
    cp.altura_medida_mm = 200.0;
    cp.relacao_hd = 2.0;
    cp.origem_dimensoes = QStringLiteral("medida");
    cp.exemplar = QStringLiteral("E-3");
    cp.referencia_norma = QStringLiteral("ABNT NBR 5739");
    r.especificos.cp = cp;
    return r;
  }

  teste::BancoTemporario banco_;
  // Paths handed to the opener, in order; it stays empty as long as nothing is opened.
  std::vector<QString> abertos_;
};

TEST_F(LaudoIndividual, DocumentoLidoDeVoltaPorFerramentasIndependentes) {
  gravar_perfil_empresa();
  RegistroSalvar r = ensaio_cp();
  r.ensaio.numero_nf = QStringLiteral("NF 8812");
  // Rates and observations are both filled in, so the document has its full set of numbered
  // sections: loading as 4, curve as 5 and observations as 6.
  r.ensaio.taxa_media_mpa_s = 0.45;
  r.ensaio.percentual_tempo_faixa = 92.35;
  r.ensaio.taxa_min_referencia = 0.3;
  r.ensaio.taxa_max_referencia = 0.8;
  r.ensaio.referencia_taxa = QStringLiteral("ABNT NBR 5739");
  r.ensaio.observacoes = QStringLiteral("Ruptura cônica <tipo A> & lisa.");
  const long long id = banco::salvar_ensaio(r, curva(200, 25.368));
  // The press is recorded against the saved test, so it needs the id and has to come before the
  // report that prints it.
  rastreabilidade_equipamento::registrar_snapshot_ensaio(id, Json{{"fabricante", "KDX"},
                                                                  {"modelo", "Prensa 100t"},
                                                                  {"capacidade_tf", "100"},
                                                                  {"numero_serie", "S-77"}});

  const QString caminho = gerar_laudo_individual(id);
  capturar_pdf(caminho, "laudo_individual_cp_perfil");
  // Asking again for the same kind and the same ids returns the number the report already took.
  // The test can therefore compare with it without knowing the year or the sequence.
  const auto registro =
      registro_relatorios::obter_ou_criar_numero(TIPO_INDIVIDUAL, std::vector<long long>{id});
  const QString numero = registro.numero_relatorio;
  EXPECT_EQ(QFileInfo(caminho).fileName(),
            registro_relatorios::numero_para_arquivo(numero) + "_Relatorio_CP_10_2.pdf");
  EXPECT_EQ(QFileInfo(caminho).absolutePath(),
            QDir(caminhos::PASTA_DADOS() + "/laudos").absolutePath());

  EXPECT_EQ(executar("qpdf", {"--check", caminho}).codigo, 0);
  // The signature and the QR code are looked for on the last page, so the page count is read from
  // the file and not assumed.
  const int paginas = info_pdf(caminho, "Pages").toInt();
  EXPECT_GE(paginas, 1);
  capturar_pdf(caminho, "laudo_individual_cp_perfil", paginas);
  // An A4 page is about 595 points wide.
  EXPECT_TRUE(info_pdf(caminho, "Page size").startsWith("595"))
      << info_pdf(caminho, "Page size").toStdString();
  EXPECT_EQ(info_pdf(caminho, "Author"), QStringLiteral("Laboratório Ação & Concreto"));
  // The title depends on how complete the stored data are, so it is worked out again from the
  // database by the same rule instead of being written here.
  const auto cls = documentos_ensaio::avaliar_completude(
      *banco::buscar_ensaio(id), banco::buscar_dados_especificos_ensaio(id), true);
  EXPECT_EQ(info_pdf(caminho, "Title"),
            numero + " - " + titulo_capitalizado(cls.titulo) + " CP_10_2");

  const QString texto = texto_pdf(caminho);
  // Values are rounded for print: 25.368 to 25,37, 20.312 to 20,31 and 199.19 to 199,2. The 92.35
  // comes out as 92,3 and not 92,4 because the nearest double lies slightly below it.
  for (const QString& esperado :
       {"RELATÓRIO Nº " + numero,
        QStringLiteral("CP 10/2 · E-3"),
        QStringLiteral("25,37 MPa"),
        QStringLiteral("20,31 tf"),
        QStringLiteral("199,2 kN"),
        QStringLiteral("Laboratório Ação & Concreto"),
        QStringLiteral("CNPJ: 11.222.333/0001-81 - São Paulo/SP"),
        QStringLiteral("(11) 3333-4444 - lab@acao.com.br"),
        QStringLiteral("Rua das Pedras, 100"),
        QStringLiteral("Diâmetros ortogonais"),
        QStringLiteral("NF 8812"),
        QStringLiteral("0,30 a 0,80 MPa/s"),
        QStringLiteral("92,3 %"),
        QStringLiteral("4. RASTREABILIDADE DO CARREGAMENTO"),
        QStringLiteral("5. CURVA DO ENSAIO"),
        QStringLiteral("6. OBSERVAÇÕES"),
        QStringLiteral("Ruptura cônica <tipo A> & lisa."),
        QStringLiteral("Prensa 100t"),
        QStringLiteral("100 tf"),
        QStringLiteral("Eng. João Gonçalves"),
        QStringLiteral("Responsável técnico - Registro: CREA 12345"),
        QStringLiteral("Relatório emitido pela empresa usuaria do KDX Korva"),
        numero + QStringLiteral(" - Página 1 - KDX Korva")})
    EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();

  // The code printed and the QR read back are those of the document's identity.
  const Json emissor = carregar_dados_emissor();
  const auto equipamento = obter_equipamento(id);
  // Rebuilt from the same registration, kind and sample as the report. The verification code is
  // then computed from this identity, the issuer and the equipment, so a report that used other
  // data for any of them would print a different code.
  const auto documento =
      identidade_documento(registro, TIPO_INDIVIDUAL, {QStringLiteral("CP 10/2")});
  const auto codigo = gerar_codigo_verificacao(documento, emissor, equipamento);
  EXPECT_TRUE(texto.contains("Código de verificação: " + codigo.codigo)) << texto.toStdString();
  const QString payload = montar_payload_qr(documento, emissor, equipamento, codigo);
  EXPECT_TRUE(payload.contains(QStringLiteral("EMPRESA=Laboratório Ação & Concreto")));
  // The decoded text must equal the whole payload, accents included, not just contain parts of it.
  EXPECT_EQ(teste::ler_qr_pagina(caminho, paginas), payload);

  // Issued again: same number, issue time and file, rewritten.
  const QString emissao = "Emissão: " + formatar_emissao(registro.criado_em);
  EXPECT_TRUE(texto.contains(emissao));
  // Cut down to 10 bytes, the file is no longer a PDF. A second issue that merely found the file
  // and returned its path would fail the size and qpdf checks below.
  QFile::resize(caminho, 10);
  EXPECT_EQ(gerar_laudo_individual(id), caminho);
  EXPECT_GT(QFileInfo(caminho).size(), 1000);
  EXPECT_EQ(executar("qpdf", {"--check", caminho}).codigo, 0);
  EXPECT_TRUE(texto_pdf(caminho).contains(emissao));
  // One file in the folder means the second issue replaced the first and left no copy beside it.
  EXPECT_EQ(QDir(caminhos::PASTA_DADOS() + "/laudos").entryList(QDir::Files).size(), 1);
  EXPECT_EQ(teste::ler_qr_pagina(caminho, paginas), payload);

  // The list holds this one path, which also shows that the two issues before it opened nothing.
  abrir_pdf(caminho);
  EXPECT_EQ(abertos_, std::vector<QString>{caminho});
}

TEST_F(LaudoIndividual, SecoesETabelasDeCadaTipoDeEnsaio) {
  // preparar changes a fresh cylinder record, pontos is the length of its curve, and the two lists
  // say what the text must and must not contain.
  struct Caso {
    const char* nome;
    std::function<void(RegistroSalvar&)> preparar;
    int pontos;
    std::vector<QString> presentes, ausentes;
  };
  // Turns the cylinder into a block. Clearing especificos first drops the cylinder's data, so the
  // record holds one kind of specific data.
  auto bloco = [](RegistroSalvar& r) {
    r.ensaio.tipo_amostra = QStringLiteral("Bloco 14");
    r.ensaio.numero_amostra = QStringLiteral("B-1");
    r.especificos = {};
    DadosBloco b;
    b.area_bruta_mm2 = 54873.0;
    b.classe_uso = QStringLiteral("Classe B");
    b.amostra_tipo = QStringLiteral("Prova");
    b.comprimento_nominal_mm = 390;
    b.largura_nominal_mm = 140;
    b.altura_nominal_mm = 190;
    b.comprimento_medio_mm = 390.4;
    b.largura_media_mm = 140.6;
    b.altura_media_mm = 190.2;
    b.validacao_umidade = QStringLiteral("Dentro do limite");
    r.especificos.bloco = b;
  };
  // Also clears the cylinder's data first. The force and strength stay from the base record:
  // 199.19 kN is expected as 199190,0 N, and 25.368 as 25,4 MPa, with one decimal where the
  // cylinder prints two.
  auto paver = [](RegistroSalvar& r) {
    r.ensaio.tipo_amostra = QStringLiteral("Piso intertravado");
    r.ensaio.numero_amostra = QStringLiteral("P-9");
    r.especificos = {};
    DadosPaver p;
    p.codigo_classe = QStringLiteral("I-35");
    p.modelo = QStringLiteral("Retangular");
    p.comprimento_nominal_mm = 200;
    p.largura_nominal_mm = 100;
    p.espessura_nominal_mm = 80;
    p.massa_medida_g = 3650.4;
    p.fator_p = 1.0;
    p.area_carregamento_mm2 = 5026.55;
    p.resistencia_minima_aplicavel_mpa = 35;
    p.dimensoes_conformes = true;
    p.tensao_base_mpa = 39.6;
    r.especificos.paver = p;
  };
  // Section numbers close up when a section is missing: without rates the curve is 4, and
  // observations, if there are any, are 5. Observations made of blanks count as none, so "5. "
  // must be absent. One point gives the message of an insufficient curve, no points that of an
  // unavailable one. In "rapido" mode the diameters are not printed although the record still has
  // them.
  const Caso casos[] = {
      {"rapido_com_registro_cp",
       [](RegistroSalvar& r) { r.ensaio.modo_ensaio = QStringLiteral("rapido"); },
       50,
       {QStringLiteral("Modo do ensaio"), QStringLiteral("Rápido · controle interno de qualidade"),
        QStringLiteral("RELATÓRIO DE ENSAIO"), QStringLiteral("Nº da amostra"),
        QStringLiteral("4. CURVA DO ENSAIO")},
       {QStringLiteral("Diâmetros ortogonais"), QStringLiteral("LAUDO"),
        QStringLiteral("RASTREABILIDADE DO CARREGAMENTO")}},
      {"sem_taxa_observacao_em_branco",
       [](RegistroSalvar& r) { r.ensaio.observacoes = QStringLiteral("  \n "); },
       50,
       {QStringLiteral("4. CURVA DO ENSAIO")},
       {QStringLiteral("OBSERVAÇÕES"), QStringLiteral("RASTREABILIDADE"), QStringLiteral("5. ")}},
      {"sem_taxa_com_observacao",
       [](RegistroSalvar& r) { r.ensaio.observacoes = QStringLiteral("Capeamento refeito."); },
       1,
       {QStringLiteral("4. CURVA DO ENSAIO"), QStringLiteral("5. OBSERVAÇÕES"), CURVA_INSUFICIENTE},
       {QStringLiteral("6. ")}},
      {"sem_curva", [](RegistroSalvar&) {}, 0, {CURVA_INDISPONIVEL}, {CURVA_INSUFICIENTE}},
      {"bloco",
       bloco,
       50,
       {QStringLiteral("Dimensões nominais"), QStringLiteral("390,0 × 140,0 × 190,0 mm"),
        QStringLiteral("Área bruta de cálculo"), QStringLiteral("54873,0 mm²"),
        QStringLiteral("Classe B · Prova")},
       {QStringLiteral("Modo do ensaio")}},
      {"paver",
       paver,
       50,
       {QStringLiteral("Classe do produto"), QStringLiteral("Força de ruptura"),
        QStringLiteral("199190,0 N"), QStringLiteral("25,4 MPa"), QStringLiteral("CONFORME"),
        QStringLiteral("3650,4 g")},
       {QStringLiteral("NÃO CONFORME")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from a new base record, so no change carries over to the next. The saved
    // tests do add up in the one database, each with its own id.
    RegistroSalvar r = ensaio_cp();
    c.preparar(r);
    const long long id = banco::salvar_ensaio(r, curva(c.pontos, 25.368));
    const QString caminho = gerar_laudo_individual(id);
    capturar_pdf(caminho, QStringLiteral("laudo_individual_%1").arg(c.nome));
    EXPECT_EQ(executar("qpdf", {"--check", caminho}).codigo, 0);
    const QString texto = texto_pdf(caminho);
    for (const QString& s : c.presentes) EXPECT_TRUE(texto.contains(s)) << s.toStdString();
    for (const QString& s : c.ausentes) EXPECT_FALSE(texto.contains(s)) << s.toStdString();
  }
  EXPECT_TRUE(abertos_.empty());  // generating never shows anything
}

TEST_F(LaudoIndividual, SemPerfilDaEmpresaUsaOEmissorPadrao) {
  // The sample number is two blanks, which must count as missing: the file name, and the AMOSTRAS
  // field of the code, get "-" in its place.
  const long long id = banco::salvar_ensaio(ensaio_cp(QStringLiteral("  ")), curva(30, 12));
  const QString caminho = gerar_laudo_individual(id);
  EXPECT_TRUE(caminho.endsWith("_-.pdf")) << caminho.toStdString();
  capturar_pdf(caminho, "laudo_individual_sem_perfil");
  const QString texto = texto_pdf(caminho);
  EXPECT_TRUE(texto.contains("KDX Zezadodid"));
  EXPECT_TRUE(texto.contains(QStringLiteral("Responsável não cadastrado no Perfil da Empresa")));
  EXPECT_EQ(info_pdf(caminho, "Author"), QStringLiteral("KDX Zezadodid"));
  // The default issuer has a name but no CNPJ, which is coded as "-". The line breaks in the
  // expected text fix the order of the three fields.
  const QString qr = teste::ler_qr_pagina(caminho, info_pdf(caminho, "Pages").toInt());
  EXPECT_TRUE(qr.contains(QStringLiteral("\nEMPRESA=KDX Zezadodid\nCNPJ=-\nAMOSTRAS=-\n")))
      << qr.toStdString();
}

// A long sample number with accents still gives a file: its part of the name is cut, the document
// keeps the whole number.
TEST_F(LaudoIndividual, NumeroDeAmostraLongoCabeNoNomeDoArquivo) {
  QString numero;
  while (numero.size() < 300)
    numero += QStringLiteral("Concretagem da laje térrea, pilar São João ");
  // Takes off the blank the repeated phrase ends with.
  numero = numero.trimmed();
  const long long id = banco::salvar_ensaio(ensaio_cp(numero), curva(30, 12));
  const QString caminho = gerar_laudo_individual(id);
  ASSERT_TRUE(QFileInfo::exists(caminho));
  const auto registro =
      registro_relatorios::obter_ou_criar_numero(TIPO_INDIVIDUAL, std::vector<long long>{id});
  const QString nome = QFileInfo(caminho).fileName();
  // This compares with the same function the name is cut by, so the two checks after it stand
  // apart from it: the length in bytes and the readable beginning.
  EXPECT_EQ(nome, registro_relatorios::numero_para_arquivo(registro.numero_relatorio) +
                      "_Relatorio_" + parte_nome_arquivo(numero) + ".pdf");
  // Bytes and not characters, as file systems commonly allow 255 bytes per name and each accented
  // letter takes two in UTF-8.
  EXPECT_LT(nome.toUtf8().size(), 220);
  EXPECT_TRUE(nome.contains(QStringLiteral("Concretagem_da_laje_térrea,_pilar_São_João")));
  EXPECT_EQ(executar("qpdf", {"--check", caminho}).codigo, 0);
  // Line breaks count as blanks here, because a long number wraps inside its box.
  EXPECT_TRUE(
      texto_pdf(caminho).simplified().contains(QStringLiteral("Concretagem da laje térrea")));
}

// A report that cannot be written takes no number: the next document gets it.
TEST_F(LaudoIndividual, ArquivoQueNaoPodeSerGravadoNaoGastaNumero) {
  // A fixed year, together with the new database of this test, makes the numbers start at
  // REL_2026_000001.
  registro_relatorios::definir_relogio([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
  const long long a = banco::salvar_ensaio(ensaio_cp(QStringLiteral("CP-A")), curva(30, 12));
  const long long b = banco::salvar_ensaio(ensaio_cp(QStringLiteral("CP-B")), curva(30, 12));
  const QString laudos = caminhos::PASTA_DADOS() + "/laudos";
  // The folder has to go before a file can take its name.
  QDir(laudos).removeRecursively();
  {
    QFile ocupa(laudos);  // the folder's name taken by a file: nothing can be written there
    ASSERT_TRUE(ocupa.open(QIODevice::WriteOnly));
  }
  EXPECT_THROW(gerar_laudo_individual(a), pdf::ErroPdf);
  // The failed report must leave no row behind, not even one without a file.
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 0);
  ASSERT_TRUE(QFile::remove(laudos));

  // Sample b is issued first and gets number 1, then a gets number 2: the failed attempt did not
  // reserve a number for a.
  EXPECT_TRUE(QFileInfo(gerar_laudo_individual(b)).fileName().startsWith("REL_2026_000001_"));
  EXPECT_TRUE(QFileInfo(gerar_laudo_individual(a)).fileName().startsWith("REL_2026_000002_"));
  // Put back here because TearDown does not do it, and the fixed clock would reach later tests.
  registro_relatorios::definir_relogio({});
}

// Fields of 10,000 characters (the issuer's name and address, client, works, batch, sample, the
// responsible person) stay inside their boxes: the header never reaches the footer or the body,
// and a text cut short ends in "…".
TEST_F(LaudoIndividual, CamposEnormesFicamDentroDasCaixas) {
  QString frase;
  while (frase.size() < 10000) frase += QStringLiteral("Concreto bombeado de alta resistência ");
  frase.truncate(10000);
  // Two kinds of oversized text are needed: the phrase can be broken at its blanks, this one
  // offers no place to break.
  const QString sem_brancos(10000, QChar(0x00C7));  // one word wider than any line
  perfil_empresa::garantir_pastas();
  ASSERT_TRUE(gravar_json_atomico(perfil_empresa::caminho_perfil(),
                                  Json{{"nome_fantasia", frase.toStdString()},
                                       {"endereco", frase.toStdString()},
                                       {"cidade", sem_brancos.toStdString()},
                                       {"responsavel", frase.toStdString()}}));
  // The sample number is oversized too, so the file name has to be cut as well for the report to
  // be written.
  RegistroSalvar r = ensaio_cp(frase);
  r.ensaio.cliente = sem_brancos;
  r.ensaio.obra = frase;
  r.ensaio.lote_traco = frase;
  r.ensaio.observacoes = frase;  // a paragraph of its own: it flows over the pages, whole
  const long long id = banco::salvar_ensaio(r, curva(30, 12));

  const QString caminho = gerar_laudo_individual(id);
  capturar_pdf(caminho, "laudo_individual_campos_enormes");
  EXPECT_EQ(executar("qpdf", {"--check", caminho}).codigo, 0);
  // Returns one entry per fault found in the layout; they are joined in the message so that a
  // failure shows all of them.
  const QStringList defeitos = teste::defeitos_de_paginacao(caminho);
  EXPECT_TRUE(defeitos.isEmpty()) << defeitos.join('\n').toStdString();
  const QString texto = texto_pdf(caminho);
  EXPECT_TRUE(texto.contains(QStringLiteral("…")));
  EXPECT_TRUE(texto.contains(QStringLiteral("1. IDENTIFICAÇÃO DA AMOSTRA")));
  EXPECT_TRUE(texto.contains(QStringLiteral("ASSINATURA DO RESPONSÁVEL")));
  const int paginas = info_pdf(caminho, "Pages").toInt();
  // The footer of the last page, by the count read from the file, must still be there after the
  // observations have run over several pages.
  EXPECT_TRUE(texto.contains(QStringLiteral(" - Página %1 - KDX Korva").arg(paginas)));
}

// Another issue takes the number while the document is being written: it is laid out again with
// the next number, and only that file is left.
TEST_F(LaudoIndividual, NumeroTomadoDuranteAGravacaoRefazODocumento) {
  registro_relatorios::definir_relogio([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
  // The builder below writes its path by hand, so it needs the folder the reports go to.
  const QString pasta = PASTA_LAUDOS();
  QStringList numeros;
  // The builder receives a proposed number and returns the path and the document made for it. It
  // can run more than once, so what it returns must depend on the number it is given each time.
  // The ids 41, 7 and 8 belong to no saved test; numbering deals with ids alone.
  const QString caminho =
      emitir_documento_numerado(TIPO_INDIVIDUAL, {41}, [&](const RegistroRelatorio& registro) {
        numeros << registro.numero_relatorio;
        // On the first run another kind of document registers itself and takes number 1, after
        // this builder was offered it. The second run skips this, so number 2 stays free.
        if (numeros.size() == 1)  // meanwhile, elsewhere
          registro_relatorios::obter_ou_criar_numero("CONJUNTO", std::vector<long long>{7, 8});
        DocumentoNumerado d;
        d.caminho = pasta + "/" +
                    registro_relatorios::numero_para_arquivo(registro.numero_relatorio) + ".pdf";
        d.documento.adicionar(p(registro.numero_relatorio, ESTILOS().normal));
        return d;
      });
  // Two runs exactly: the first number was offered and lost, the second one held.
  EXPECT_EQ(numeros, (QStringList{"REL-2026-000001", "REL-2026-000002"}));
  EXPECT_EQ(QFileInfo(caminho).fileName(), "REL_2026_000002.pdf");
  EXPECT_TRUE(texto_pdf(caminho).contains("REL-2026-000002"));
  // Hidden files are listed as well, so a temporary file or the first attempt left behind would
  // fail the comparison.
  EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"REL_2026_000002.pdf"});
  // The document keeps the number it ended up with: asking again returns 2 and does not create a
  // third.
  EXPECT_EQ(registro_relatorios::obter_ou_criar_numero(TIPO_INDIVIDUAL, std::vector<long long>{41})
                .numero_relatorio,
            "REL-2026-000002");
  registro_relatorios::definir_relogio({});
}

TEST_F(LaudoIndividual, EnsaioInexistente) {
  // The table is created here because the report may fail before reaching it, and the count at the
  // end needs it.
  registro_relatorios::criar_tabela();
  try {
    gerar_laudo_individual(424242);
    FAIL() << "gerou o laudo de um ensaio que não existe";
  } catch (const ErroLaudo& e) {
    // This is the text the operator reads, so it is compared whole.
    EXPECT_EQ(e.mensagem(), QStringLiteral("Ensaio não encontrado."));
  }
  // The refusal must come before a number is taken.
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM relatorios_emitidos"), 0);
}

TEST_F(LaudoIndividual, EquipamentosAgrupadosPorPrensaECertificado) {
  // Two presses, and the first again with other observations only: two entries. A blank sample
  // number is listed as "-".
  const long long a = banco_.inserir_ensaio(QStringLiteral("CP-1"));
  const long long b = banco_.inserir_ensaio(QStringLiteral("CP-2"));
  const long long c = banco_.inserir_ensaio(QStringLiteral(" "));
  const Json prensa = {{"modelo", "Prensa 100t"}, {"numero_serie", "S-1"}, {"observacoes", "nova"}};
  rastreabilidade_equipamento::registrar_snapshot_ensaio(a, prensa);
  rastreabilidade_equipamento::registrar_snapshot_ensaio(
      b, Json{{"modelo", "Prensa 100t"}, {"numero_serie", "S-2"}});
  // A copy with the same model and serial number; the observations alone differ, and they must not
  // split the group.
  Json mesma = prensa;
  mesma["observacoes"] = "revisada";
  rastreabilidade_equipamento::registrar_snapshot_ensaio(c, mesma);
  std::vector<RegistroEnsaio> ensaios;
  // The tests were inserted just above, so each search finds its record and can be dereferenced.
  for (long long id : {a, b, c}) ensaios.push_back(*banco::buscar_ensaio(id));
  // Groups come out in the order their first test appears, and samples in test order within them.
  // The third test therefore joins the first group, although the second test lies between them.
  const auto grupos = agrupar_equipamentos(ensaios);
  ASSERT_EQ(grupos.size(), 2u);
  EXPECT_EQ(grupos[0].amostras, (QStringList{"CP-1", "-"}));
  EXPECT_EQ((*grupos[0].dados)["numero_serie"], "S-1");
  EXPECT_EQ(grupos[1].amostras, QStringList{"CP-2"});
}

// A plain test without the fixture: the scale is computed from the points alone, with no database
// or folder.
TEST(CurvaLaudo, EscalasERotulos) {
  // An empty tensao_max means that no scale is expected. In the first case the peak of 30 gives 30
  // × 1.15 = 34.5, in five steps of 6.9: 6.9 prints as 7, 13.8 as 14, and 34.5 as 34. In the
  // second, 7.9 × 1.15 = 9.085 would be below 10, and 10 is expected. Time is not enlarged: it
  // ends at the last point, 10 s and 25 s.
  struct Caso {
    std::vector<PontoCurva> pontos;
    std::optional<double> tensao_max;
    std::vector<QString> rotulos_tensao, rotulos_tempo;
  } casos[] = {
      {{{0.0, 0.0}, {5.0, 30.0}, {10.0, 12.0}},
       34.5,
       {"0", "7", "14", "21", "28", "34"},
       {"0", "2", "4", "6", "8", "10"}},
      {{{0.0, 0.0}, {25.0, 7.9}},
       10.0,
       {"0", "2", "4", "6", "8", "10"},
       {"0", "5", "10", "15", "20", "25"}},
      {{{0.0, 1.0}}, std::nullopt, {}, {}},                       // one point
      {{{0.0, 1.0}, {0.0, 2.0}}, std::nullopt, {}, {}},           // no time elapsed
      {{{0.0, 1.0}, {std::nullopt, 2.0}}, std::nullopt, {}, {}},  // one usable point
  };
  for (const Caso& c : casos) {
    const auto e = calcular_escala_curva(c.pontos);
    // Ends the test on a mismatch, because the lines below read both values. When both are empty
    // there is nothing more to compare.
    ASSERT_EQ(e.has_value(), c.tensao_max.has_value());
    if (!e) continue;
    EXPECT_NEAR(e->tensao_max, *c.tensao_max, 1e-9);
    EXPECT_EQ(e->rotulos_tensao, c.rotulos_tensao);
    EXPECT_EQ(e->rotulos_tempo, c.rotulos_tempo);
  }
}

}  // namespace
}  // namespace korva::laudo
