#pragma once

// The section-code tables of the company requests: group elements, the sections of the
// company-registration request and those of the change-registration request, each a map from
// the element name (case-sensitive) to a small code, filled on first use and kept for the run.
// The form controls, the form document and the checker share them.

#include <QString>

#include <map>

// "ck:Adatlap" 0 … "nk:Névfoglalások" 7.
const std::map<QString, int>& GetGroupCodeMap();
// "nk:Adatlap" 0, "nk:Névfoglalások" 1.
const std::map<QString, int>& GetNkGroupCodeMap();
// The 82 sections of the company-registration request, codes 0–81.
const std::map<QString, int>& GetCkRovatCodeMap();
// The 84 sections of the change-registration request, codes 0–83.
const std::map<QString, int>& GetVkRovatCodeMap();

// True and the code when the name is a section of the company-registration request.
bool FindCkRovatCode(int& code, const QString& name);
// Reverse look-ups: the element name of the code, or one static empty string when no entry or
// more than one entry has that code.
const QString& GetCkRovatName(int code);
const QString& GetVkRovatName(int code);
const QString& GetRovatGroupName(int code);

// ---- the section tables of the other filing kinds
// Company-legality request: "cgt:CgtÜgyAdatai" 0, "cgt:BenyújtóFélAdatai" 1, "cgt:Nyilatkozat" 2.
const std::map<QString, int>& GetCgtSectionMap();
// Name-reservation request: "cgjsz:Cégjegyzékszám" 0 … "nk:Névfoglalás" 5.
const std::map<QString, int>& GetNkSectionMap();
// Enforcement-request form: "version" 0 … "notarysignature3" 26.
const std::map<QString, int>& GetEnforcementSectionMap();
// Payment-order form: "version" 0 … "technicalid" 23.
const std::map<QString, int>& GetPaymentOrderSectionMap();
// True and the number when the name is a section of the payment-order form.
bool FindPaymentOrderSection(int& number, const QString& name);
// Reverse look-ups as above (one static empty string for an absent or repeated number).
const QString& GetCgtSectionName(int number);
const QString& GetNkSectionName(int number);
const QString& GetEnforcementSectionName(int number);
const QString& GetPaymentOrderSectionName(int number);
