// The packages behind the share-button kinds of both share rows. The hub decides from
// them which kind stands in each slot (Komunikacija::Instalirane_Aplikacije_Za_*_Red);
// the share menu maps each kind back to its package.
#pragma once

#include <array>
#include <string>

#include "core/podesavanja.h"

// "default_share": share without a target application (the system chooser).
inline constexpr const char* kDefaultShare = "default_share";

// Package of each first-row kind (by value); "" for Save and none.
inline constexpr std::array<const char*, 10> paketi_prvi_red = {
    "",                       // Save
    "com.instagram.android",  // Instagram
    "com.facebook.katana",    // Facebook
    "com.twitter.android",    // Twitter
    "com.sina.weibo",         // Weibo
    "com.tencent.mm",         // Wechat
    "com.vkontakte.android",  // VK
    "ru.ok.android",          // OK
    "default_share",          // DefaultShare
    "",                       // none
};

// Package of each second-row kind (by value); the order is the test order of the
// candidates.
inline constexpr std::array<const char*, 22> paketi_drugi_red = {
    "com.facebook.orca",                  // ima_facebook_mess
    "com.viber.voip",                     // ima_viber
    "com.dropbox.android",                // ima_dropbox
    "com.skype.raider",                   // ima_skype
    "com.google.android.talk",            // ima_gtalk
    "com.whatsapp",                       // ima_whatsapp
    "com.google.android.apps.plus",       // ima_gappsplus
    "com.tumblr",                         // ima_tumblr
    "jp.naver.line.android",              // ima_line
    "com.tencent.mm",                     // ima_tencent
    "com.google.android.apps.messaging",  // ima_gappsmessenger
    "com.kakao.talk",                     // ima_kakaotalk
    "kik.android",                        // ima_kik
    "com.snapchat.android",               // ima_snapchat
    "com.linecorp.conference",            // ima_lineconference
    "com.bbm",                            // ima_bbm
    "com.sgiggle.production",             // ima_sgiggle
    "com.chopchat.mobile",                // ima_chopchat
    "com.renren.xiaonei.android",         // ima_renren
    "com.tencent.WBlog",                  // ima_tencentWB
    "com.tencent.mobileqq",               // ima_tencent_mobileqq
    "default_share",                      // default_dugme
};

// The package of a kind ("" for kinds without one or values outside the table).
std::string PaketZaPrviRed(Vrsta_Dugmeta_Prvi_Red vrsta);
std::string PaketZaDrugiRed(Vrsta_Dugmeta_Drugi_red vrsta);
