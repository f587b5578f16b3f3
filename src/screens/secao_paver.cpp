// The paving-block section of the new-test form: use profile and thickness, nominal dimensions,
// masses, loading plate, the early-installation criterion and three readings of each dimension,
// with a summary that follows every keystroke.
#include "screens/secoes_novo_ensaio.h"
#include "widgets/blocos.h"

namespace korva {

namespace {
// The length is passed explicitly because a string_view need not end in a null character.
QString u8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

// The three functions link the section to the rest of the form: age and mode are read, and the
// minimum strength is written back. Any of them may be empty; each is tested before it is called.
SecaoPaver::SecaoPaver(QWidget* pai, std::function<std::optional<int>()> idade,
                       std::function<bool()> avancado_paver,
                       std::function<void(const QString&)> escrever_minimo)
    : SecaoFormulario(pai, QStringLiteral("DADOS DA PEÇA · ABNT NBR 9781:2026"),
                      QStringLiteral("As três leituras de cada dimensão são usadas para calcular "
                                     "automaticamente as médias da peça.")),
      idade_(std::move(idade)),
      avancado_paver_(std::move(avancado_paver)),
      escrever_minimo_(std::move(escrever_minimo)) {
  perfil_ =
      adicionar_combo(QStringLiteral("Classificação de uso"), pavers::nomes_perfis(), 0, 0, 2, 22);
  // These three thicknesses are only the starting list; atualizar_espessuras_paver replaces them
  // with the ones the chosen profile allows.
  espessura_ = adicionar_combo(QStringLiteral("Espessura nominal (mm)"),
                               {QStringLiteral("60"), QStringLiteral("80"), QStringLiteral("100")},
                               0, 2, 1, 6);
  modelo_ = adicionar_campo(QStringLiteral("Modelo"), 1, 0);
  comprimento_nominal_ = adicionar_campo(QStringLiteral("Comprimento nominal (mm)"), 1, 1);
  largura_nominal_ = adicionar_campo(QStringLiteral("Largura nominal (mm)"), 1, 2);
  massa_medida_ = adicionar_campo(QStringLiteral("Massa medida (g)"), 2, 0);
  massa_referencia_ = adicionar_campo(QStringLiteral("Massa de referência (g) · opcional"), 2, 1);
  diametro_placa_ = adicionar_campo(QStringLiteral("Diâmetro da placa (mm)"), 2, 2);
  adicionar_grade();

  antecipada_ = formulario::caixa(
      this, QStringLiteral("AVALIAÇÃO PARA INSTALAÇÃO ANTES DOS 28 DIAS (CRITÉRIO DE 80%)"));
  corpo_->addWidget(antecipada_);
  leituras_ =
      new GradeLeituras(this, {QStringLiteral("Comprimento (mm)"), QStringLiteral("Largura (mm)"),
                               QStringLiteral("Espessura (mm)")});
  corpo_->addWidget(leituras_);
  resumo_ = formulario::rotulo(this, QString(), 9, true, COR_AMARELO, true);
  corpo_->addWidget(resumo_);

  // The connections come after all the widgets exist, because their handlers read the whole form
  // and write to the summary. A profile change must rebuild the thickness list, except while code
  // is filling the form.
  connect(perfil_, &QComboBox::currentTextChanged, this, [this] {
    if (!preenchendo_) atualizar_espessuras_paver();
  });
  connect(espessura_, &QComboBox::currentTextChanged, this, [this] { atualizar_resumo_paver(); });
  // textEdited fires for typing only, so setText on these inputs stays silent. The lists and the
  // check box also signal changes made by code, and preenchendo_ is there to mute those.
  for (QLineEdit* e : {modelo_, comprimento_nominal_, largura_nominal_, massa_medida_,
                       massa_referencia_, diametro_placa_})
    connect(e, &QLineEdit::textEdited, this, [this] { atualizar_resumo_paver(); });
  connect(leituras_, &GradeLeituras::editado, this, [this] { atualizar_resumo_paver(); });
  connect(antecipada_, &QCheckBox::toggled, this, [this] { atualizar_resumo_paver(); });
}

// Takes the form as raw text; the readings follow the grid rows, 0 length, 1 width, 2 thickness.
// definir_entrada is its counterpart, so a field added to one belongs in the other.
pavers::EntradaPaver SecaoPaver::entrada() const {
  pavers::EntradaPaver e;
  e.perfil_classe = perfil_->currentText();
  e.espessura_nominal = espessura_->currentText();
  e.modelo = modelo_->text();
  e.comprimento_nominal = comprimento_nominal_->text();
  e.largura_nominal = largura_nominal_->text();
  e.massa_medida = massa_medida_->text();
  e.massa_referencia = massa_referencia_->text();
  e.diametro_placa = diametro_placa_->text();
  e.comprimento = leituras_->textos(0);
  e.largura = leituras_->textos(1);
  e.espessura = leituras_->textos(2);
  e.instalacao_antecipada = antecipada_->isChecked();
  return e;
}

void SecaoPaver::definir_entrada(const pavers::EntradaPaver& e) {
  // While this flag is set the handlers do nothing, so no summary is computed from a half-filled
  // form and no minimum is written from it.
  preenchendo_ = true;
  // The profile has to be chosen first, since the thickness options are derived from it and the
  // thickness can only be selected once they are in the list.
  formulario::escolher(perfil_, e.perfil_classe);
  const auto lista = pavers::espessuras_para_perfil(perfil_->currentText(), e.espessura_nominal);
  espessura_->clear();
  espessura_->addItems(lista.opcoes);
  formulario::escolher(espessura_, e.espessura_nominal);
  modelo_->setText(e.modelo);
  comprimento_nominal_->setText(e.comprimento_nominal);
  largura_nominal_->setText(e.largura_nominal);
  massa_medida_->setText(e.massa_medida);
  massa_referencia_->setText(e.massa_referencia);
  diametro_placa_->setText(e.diametro_placa);
  leituras_->definir(0, e.comprimento);
  leituras_->definir(1, e.largura);
  leituras_->definir(2, e.espessura);
  antecipada_->setChecked(e.instalacao_antecipada);
  preenchendo_ = false;
  // Settles the thickness list again for the final state and ends in the single summary refresh of
  // the whole load.
  atualizar_espessuras_paver();
}

// Clearing means loading the default entry, so it follows the same guarded path as loading a
// record.
void SecaoPaver::limpar_campos_paver() { definir_entrada(pavers::entrada_paver_padrao()); }

void SecaoPaver::ao_mostrar() {
  // The default profile is applied only when none is chosen, so returning to the section keeps the
  // operator's choice. The flag holds back the profile's own signal, as the list is rebuilt just
  // below anyway.
  if (perfil_->currentText().trimmed().isEmpty()) {
    preenchendo_ = true;
    formulario::escolher(perfil_, u8(pavers::PERFIL_PADRAO));
    preenchendo_ = false;
  }
  atualizar_espessuras_paver();
}

// Rebuilds the thickness options for the current profile and then refreshes the summary. It ends
// with preenchendo_ false instead of restoring the earlier value, so a caller must finish its own
// guarded filling before calling it.
void SecaoPaver::atualizar_espessuras_paver() {
  // The current thickness is read before clear() empties the list; the lookup needs it to decide
  // what stays selected.
  const auto lista =
      pavers::espessuras_para_perfil(perfil_->currentText(), espessura_->currentText());
  preenchendo_ = true;
  espessura_->clear();
  espessura_->addItems(lista.opcoes);
  espessura_->setCurrentIndex(espessura_->findText(lista.selecionada));
  preenchendo_ = false;
  atualizar_resumo_paver();
}

// Every change ends here: averages, summary line and, when due, the minimum strength are derived
// again from the complete form.
void SecaoPaver::atualizar_resumo_paver() {
  if (preenchendo_) return;
  const pavers::ResumoPaver r = pavers::resumir_paver(entrada(), idade_ ? idade_() : std::nullopt);
  for (int k = 0; k < 3; ++k) leituras_->media(k)->setText(r.medias[k]);
  resumo_->setText(r.linha.texto);
  definir_cor_label(resumo_, r.linha.cor);
  // The minimum leaves this section only when there is one with a text to write, the form is in
  // the advanced paver mode and a writer was supplied. The tests run left to right, so
  // avancado_paver_ is known to be callable before it is called. The write happens on each refresh
  // that meets these conditions, not just when the value changes.
  if (r.minimo_mpa && !r.resistencia_especificada.isEmpty() && avancado_paver_ &&
      avancado_paver_() && escrever_minimo_)
    escrever_minimo_(r.resistencia_especificada);
}

// Converts the record to the same text entry the form produces, so stored and typed data share one
// loading path.
void SecaoPaver::preencher(const DadosPaver& paver) {
  definir_entrada(pavers::entrada_paver_de_registro(paver));
}

QWidget* SecaoPaver::campo(pavers::CampoPaver chave) const {
  using C = pavers::CampoPaver;
  // The nine reading keys must be consecutive, three per dimension. Offset 7 gives row 2 and
  // column 1, the second thickness reading; an offset below 0 or above 8 goes on to the switch.
  const int leitura = int(chave) - int(C::Comprimento1);
  if (leitura >= 0 && leitura < 9) return leituras_->campo(leitura / 3, leitura % 3);
  switch (chave) {
    case C::Classificacao:
      return perfil_;
    case C::EspessuraNominal:
      return espessura_;
    case C::ComprimentoNominal:
      return comprimento_nominal_;
    case C::LarguraNominal:
      return largura_nominal_;
    case C::MassaMedida:
      return massa_medida_;
    case C::MassaReferencia:
      return massa_referencia_;
    case C::DiametroPlaca:
      return diametro_placa_;
    case C::InstalacaoAntecipada:
      return antecipada_;
    // Keys without a case, such as one for the model, give null.
    default:
      return nullptr;
  }
}

}  // namespace korva
